#include "overlay/views/OverlayChromeLayout.h"

#include <gtest/gtest.h>

namespace vorsett {
namespace {

ChromeBarInput barInput(double listWidth, bool preview = false) {
    ChromeBarInput input;
    input.layout.geometry.listWidth = listWidth;
    input.layout.geometry.previewWidth = 396;
    input.layout.geometry.rowCount = 9;
    input.layout.showsPreview = preview;
    input.chromeWidth = 900;
    input.scopeTitleWidth = 60;
    return input;
}

TEST(OverlayChromeLayoutTest, SearchSurfaceWidensForASearch) {
    auto input = barInput(720);
    auto bar = ChromeBarLayout::make(input, false);
    EXPECT_EQ(bar.searchSurface, (Rect{48, 10, 450, 32}));
    EXPECT_EQ(bar.focusRing, (Rect{45, 7, 456, 38}));
    EXPECT_EQ(bar.menuButton, (Rect{806, 11, 30, 30}));
    EXPECT_EQ(bar.permissionDot, (Rect{828, 13, 6, 6}));
    EXPECT_EQ(bar.hairline, (Rect{0, 51, 900, 1}));
    input.isSearching = true;
    EXPECT_EQ(ChromeBarLayout::make(input, false).searchSurface.width(), 748);

    input = barInput(420);
    EXPECT_EQ(ChromeBarLayout::make(input, false).searchSurface.width(), 448);
    input.isSearching = true;
    EXPECT_EQ(ChromeBarLayout::make(input, false).searchSurface.width(), 448);
    input.isSearching = false;
    input.secureInputEnabled = true;
    bar = ChromeBarLayout::make(input, false);
    EXPECT_EQ(bar.searchSurface.width(), 448);
    EXPECT_EQ(bar.secureInputSymbol, (Rect{57, 18, 16, 16}));
    EXPECT_EQ(bar.secureInputTitle, (Rect{80, 11, 48 + 448 - 80 - 7, 15}));
}

TEST(OverlayChromeLayoutTest, WithThePreviewTheSurfaceEndsAtTheListColumn) {
    auto input = barInput(420, true);
    const auto bar = ChromeBarLayout::make(input, false);
    EXPECT_EQ(bar.searchSurface.maxX(), input.layout.listFrame().maxX() + 8);
    EXPECT_LT(bar.searchSurface.maxX(), bar.menuButton.minX() - 10);
}

TEST(OverlayChromeLayoutTest, NarrowSearchDropsTheCloseButton) {
    auto input = barInput(180);  // surface 208 wide
    input.isSearching = true;
    auto bar = ChromeBarLayout::make(input, true);
    EXPECT_FALSE(bar.escapeButtonFits);
    const Rect& surface = bar.searchSurface;
    EXPECT_EQ(bar.clearSearchButton->minX(), surface.maxX() - 30);
    EXPECT_EQ(bar.searchField->maxX(), bar.clearSearchButton->minX() - 4);

    input = barInput(420);
    input.isSearching = true;
    bar = ChromeBarLayout::make(input, false);
    EXPECT_TRUE(bar.escapeButtonFits);
    EXPECT_EQ(bar.escapeButton, (Rect{bar.searchSurface.maxX() - 34, 14, 30, 24}));
    EXPECT_EQ(bar.clearSearchButton->maxX(), bar.escapeButton->minX() - 1);
    EXPECT_EQ(bar.searchField->maxX(), bar.escapeButton->minX() - 4)
        << "without a query the field runs to the close button";
}

TEST(OverlayChromeLayoutTest, ScopeTokenAndCounts) {
    auto input = barInput(720);
    input.showsScopeIcon = true;
    input.scopeTitleWidth = 500;
    input.hasScopeCounts = true;
    auto bar = ChromeBarLayout::make(input, false);
    EXPECT_EQ(bar.scopeTitle.width(), 0.45 * 450 - 22);
    EXPECT_EQ(bar.scopeTokenSurface, (Rect{54, 14, 22 + 0.45 * 450 - 22 + 6, 24}));
    EXPECT_EQ(bar.scopeTitle.minX(), 54 + 3 + 22);
    EXPECT_EQ(*bar.searchButtonMaximumTextWidth, bar.searchButton->width() - 20);
    // The room right of the search button: 796 - (494 + 12) = 290.
    struct Case {
        double width;
        double given;
        bool fits;
    };
    const Case cases[] = {{100, 110, true}, {400, 290, true}, {30, 40, true}};
    for (const auto& c : cases) {
        input.scopeCountsWidth = c.width;
        bar = ChromeBarLayout::make(input, false);
        ASSERT_TRUE(bar.scopeCounts);
        EXPECT_EQ(bar.scopeCounts->width(), c.given) << c.width;
        EXPECT_EQ(bar.scopeCountsFit, c.fits) << c.width;
    }
    input = barInput(470);  // 40 pt of room right of the search button
    input.hasScopeCounts = true;
    input.scopeCountsWidth = 35;  // needs 45: short counts go as soon as they are cut
    bar = ChromeBarLayout::make(input, false);
    EXPECT_EQ(bar.scopeCounts->width(), 40);
    EXPECT_FALSE(bar.scopeCountsFit);
    input.scopeCountsWidth = 25;  // needs 35
    EXPECT_TRUE(ChromeBarLayout::make(input, false).scopeCountsFit);
}

// The header cascade over a table of widths: verbs 100 (compact 60) and 80
// (compact 50); chips 70 and 60; folded chip 30; header from x 0.
struct Fit {
    double width;
    bool compactVerbs;
    std::int64_t folded;
    bool compactChips;
    double padding;
    bool omitted;
    std::vector<double> chipWidths;
};

TEST(OverlayChromeLayoutTest, HeaderFittingCascade) {
    const std::vector<Fit> fits = {
        {400, false, 0, false, 9, false, {70, 60}},  // 100+6+80 + 6 + 70+4+60 = 326
        {320, true, 0, false, 9, false, {70, 60}},   // compact verbs: 60+6+50+6 = 122, 134 fit
        {240, true, 1, false, 9, false, {70}},       // 118 left: 70 + 4 + 30 = 104
        {190, true, 1, true, 9, false, {14}},        // 68 left: 14 + 4 + 30 = 48
        {160, true, 1, true, 4, false, {14}},        // 38 left; squeezed 50+6+40+6 = 102 -> 58
        {140, true, 0, true, 4, true, {}},           // 38 left < 48: dropped
    };
    for (const auto& f : fits) {
        HeaderFittingInput input;
        input.headerFrame = {0, 100, f.width, 90};
        input.verbs = {{100, 60}, {80, 50}};
        input.chipWidths = {70, 60};
        input.foldedWidth = 30;
        const auto layout = fitHeader(input);
        EXPECT_EQ(layout.verbsAreCompact, f.compactVerbs) << f.width;
        EXPECT_EQ(layout.foldedChipCount, f.folded) << f.width;
        EXPECT_EQ(layout.chipsAreCompact, f.compactChips) << f.width;
        EXPECT_EQ(layout.compactVerbSidePadding, f.padding) << f.width;
        EXPECT_EQ(layout.statesAreOmitted, f.omitted) << f.width;
        EXPECT_FALSE(layout.hasUnresolvedChipOverflow) << f.width;
        std::vector<double> chips;
        for (const auto& frame : layout.chipFrames)
            chips.push_back(frame.width());
        EXPECT_EQ(chips, f.chipWidths) << f.width;
        EXPECT_EQ(layout.foldedChipFrame.has_value(), f.folded >= 1) << f.width;
        ASSERT_EQ(layout.verbFrames.size(), 2u);
        EXPECT_EQ(layout.verbFrames[1].maxX(), f.width) << "verbs stand at the right edge";
        EXPECT_EQ(layout.verbFrames[0].maxX(), layout.verbFrames[1].minX() - 6);
    }
}

TEST(OverlayChromeLayoutTest, ASingleChipNeverFolds) {
    HeaderFittingInput input;
    input.headerFrame = {0, 0, 120, 80};
    input.verbs = {{100, 60}};
    input.chipWidths = {90};
    input.foldedWidth = 30;
    auto layout = fitHeader(input);
    EXPECT_TRUE(layout.verbsAreCompact);
    EXPECT_EQ(layout.foldedChipCount, 0);
    EXPECT_TRUE(layout.chipsAreCompact);
    EXPECT_EQ(layout.chipFrames, (std::vector<Rect>{{0, 52.5, 14, 19}}));

    // Without verbs the chips fit against the whole width.
    input.verbs.clear();
    input.chipWidths = {90, 90};
    input.headerFrame = {0, 0, 150, 80};
    layout = fitHeader(input);
    EXPECT_FALSE(layout.verbsAreCompact);
    EXPECT_EQ(layout.foldedChipCount, 1);
    EXPECT_EQ(layout.compactVerbSidePadding, 9);
}

TEST(OverlayChromeLayoutTest, HeaderTextColumnAndBadge) {
    HeaderFittingInput input;
    input.headerFrame = {10, 100, 300, 100};
    input.rowTextLeft = 58;
    input.titleWidth = 400;
    input.subtitleWidth = 100.2;
    auto layout = fitHeader(input);
    EXPECT_EQ(layout.iconFrame, (Rect{10, 118, 28, 28}));
    EXPECT_EQ(layout.titleFrame, (Rect{56, 112, 254, 20}));
    EXPECT_TRUE(layout.titleIsTruncated);
    EXPECT_FALSE(layout.subtitleIsTruncated);
    EXPECT_FALSE(layout.identityBadgeFrame);

    input.showsBadge = true;
    input.showsPreview = true;
    layout = fitHeader(input);
    EXPECT_EQ(layout.identityBadgeFrame, (Rect{46, 118, 28, 28}));
    EXPECT_EQ(layout.titleFrame.minX(), 10 + 36 + 36);
    EXPECT_EQ(layout.subtitleFrame.width(), 300 - 72);
}

TEST(OverlayChromeLayoutTest, VerbWidths) {
    EXPECT_EQ(headerVerbWidths(40, true, 20).fullWidth, 80);
    EXPECT_EQ(headerVerbWidths(40, false, 2).compactWidth, 24);
}

}  // namespace
}  // namespace vorsett
