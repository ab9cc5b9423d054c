#include "overlay/views/ContentUpdatePlan.h"

#include <gtest/gtest.h>

#include "overlay/views/ContentTexts.h"
#include "overlay/views/FakeTextMeasurer.h"
#include "overlay/views/PreviewColumn.h"
#include "platform/Strings.h"
#include "support/SessionWindows.h"

namespace vorsett {
namespace {

using namespace vorsett::test;

class ContentUpdatePlanTest : public ::testing::Test {
  protected:
    SessionEnvironment environment;
    ScopedFakeTextMeasurer measurer;
    const Rect bounds{0, 0, 1400, 900};

    SwitcherContentViewModel model(int rows, bool preview, OverlayTheme theme) {
        SwitcherContentViewModel m;
        m.density = Density::comfortable;
        m.geometry.listWidth = 600;
        m.geometry.previewWidth = 500;
        m.geometry.rowCount = 9;
        m.showsPreviewColumn = preview;
        m.theme = theme;
        for (int i = 0; i < rows; ++i) {
            m.targets.push_back(
                makeWindowTarget(window(100 + i, static_cast<std::uint32_t>(i + 1),
                                        "Window " + std::to_string(i), "App", "org.app")));
        }
        return m;
    }
};

TEST_F(ContentUpdatePlanTest, ChangeClasses) {
    const auto base = model(4, true, OverlayTheme::mist);
    EXPECT_FALSE(contentChange(nullptr, base, true).listUnchanged) << "first apply";

    auto moved = base;
    moved.selectedIndex = 2;
    ContentChange change = contentChange(&base, moved, true);
    EXPECT_TRUE(change.listUnchanged && change.scrollUnchanged && change.rowsKept);

    auto scrolled = base;
    scrolled.listScrollOffset = 12;
    change = contentChange(&base, scrolled, true);
    EXPECT_TRUE(change.rowsKept);
    EXPECT_FALSE(change.scrollUnchanged) << "a scroll redraws everything";

    change = contentChange(&base, base, false);
    EXPECT_TRUE(change.rowsKept) << "an appearance change keeps the rows";
    EXPECT_FALSE(change.scrollUnchanged);

    auto denser = base;
    denser.density = Density::compact;
    EXPECT_FALSE(contentChange(&base, denser, true).rowsKept);
    auto scoped = base;
    scoped.breadcrumbTitles = {"App"};
    EXPECT_FALSE(contentChange(&base, scoped, true).rowsKept);
    auto fewer = base;
    fewer.targets.pop_back();
    EXPECT_FALSE(contentChange(&base, fewer, true).listUnchanged);
}

TEST_F(ContentUpdatePlanTest, SelectionMoveRedrawsTwoRowsTheirConnectorsAndThePreview) {
    auto before = model(6, true, OverlayTheme::mist);
    before.selectedIndex = 2;
    auto after = before;
    after.selectedIndex = 3;
    const OverlayLayout layout = after.overlayLayout();
    const Rect list = layout.listFrame();
    const Rect row2 = after.rowFrame(2, list);
    const Rect row3 = after.rowFrame(3, list);
    const double bandWidth = layout.previewRegionFrame().minX() - list.maxX() + 11;
    auto band = [&](const Rect& row) {
        return Rect{list.maxX() - 10, row.minY() - 10, bandWidth, row.height() + 20};
    };
    const ContentInvalidation invalidation = contentInvalidation(&before, after, true, bounds);
    EXPECT_FALSE(invalidation.wholeView);
    const std::vector<Rect> expected{row2, band(row2), row3, band(row3),
                                     layout.previewFrame().insetBy(-8, -8)};
    EXPECT_EQ(invalidation.rects, expected);

    // The native theme draws no connector.
    before.theme = after.theme = OverlayTheme::native;
    EXPECT_EQ(contentInvalidation(&before, after, true, bounds).rects,
              (std::vector<Rect>{row2, row3, layout.previewFrame().insetBy(-8, -8)}));
}

TEST_F(ContentUpdatePlanTest, WhatRedrawsForOtherChanges) {
    auto base = model(6, false, OverlayTheme::mist);
    EXPECT_TRUE(contentInvalidation(nullptr, base, false, bounds).wholeView) << "first apply";
    EXPECT_TRUE(contentInvalidation(&base, base, false, bounds).wholeView) << "a scroll";
    const ContentInvalidation same = contentInvalidation(&base, base, true, bounds);
    EXPECT_FALSE(same.wholeView);
    EXPECT_TRUE(same.rects.empty()) << "identical models redraw nothing";

    // While searching the highlight stays, yet both hovered rows redraw.
    base.isSearching = true;
    base.hoveredIndex = 1;
    auto hovered = base;
    hovered.hoveredIndex = 4;
    const Rect list = base.overlayLayout().listFrame();
    EXPECT_EQ(contentInvalidation(&base, hovered, true, bounds).rects,
              (std::vector<Rect>{base.rowFrame(0, list), base.rowFrame(1, list),
                                 base.rowFrame(4, list)}));

    // Rows outside the targets or the view are left alone.
    auto far = base;
    far.hoveredIndex = 40;
    EXPECT_EQ(contentInvalidation(&base, far, true, bounds).rects,
              (std::vector<Rect>{base.rowFrame(0, list), base.rowFrame(1, list)}));
    EXPECT_EQ(contentInvalidation(&base, hovered, true, Rect{0, 0, 1400, 100}).rects,
              (std::vector<Rect>{base.rowFrame(0, list).intersection(Rect{0, 0, 1400, 100})}));
}

TEST_F(ContentUpdatePlanTest, PointerReanchorsOnKeyboardMovesAndScopeChanges) {
    const auto base = model(4, false, OverlayTheme::mist);
    EXPECT_TRUE(reanchorsPointer(nullptr, base));
    auto hovered = base;
    hovered.hoveredIndex = 2;
    EXPECT_FALSE(reanchorsPointer(&base, hovered)) << "hover moves keep the anchor";
    auto moved = base;
    moved.selectedIndex = 1;
    EXPECT_TRUE(reanchorsPointer(&base, moved));
    auto scoped = base;
    scoped.breadcrumbTitles = {"App"};
    EXPECT_TRUE(reanchorsPointer(&base, scoped));
}

TEST_F(ContentUpdatePlanTest, SpokenValueChangesWithTheHighlightOrTheCount) {
    const auto base = model(4, false, OverlayTheme::mist);
    EXPECT_TRUE(accessibilityValueChanged(nullptr, base));
    EXPECT_FALSE(accessibilityValueChanged(&base, base));
    auto moved = base;
    moved.selectedIndex = 1;
    EXPECT_TRUE(accessibilityValueChanged(&base, moved));
    auto searchingHover = base;
    searchingHover.isSearching = true;
    auto searchingHover2 = searchingHover;
    searchingHover2.hoveredIndex = 3;
    EXPECT_FALSE(accessibilityValueChanged(&searchingHover, searchingHover2))
        << "hover does not move the highlight while searching";
    auto more = base;
    more.targets.push_back(makeWindowTarget(window(300, 9, "Extra", "App", "org.app")));
    EXPECT_TRUE(accessibilityValueChanged(&base, more)) << "same highlight, another count";
}

TEST_F(ContentUpdatePlanTest, SpokenValueOfTheList) {
    auto m = model(2, false, OverlayTheme::mist);
    EXPECT_EQ(listAccessibilityValue(m),
              windowAccessibilityLabel(*targetWindow(m.targets[0]), 0, true, 0, true, &m));

    m.targets.clear();
    EXPECT_EQ(listAccessibilityValue(m), localizedString("no_windows"));
    m.isSearching = true;
    m.searchQuery = "   ";
    EXPECT_EQ(listAccessibilityValue(m), localizedString("no_windows")) << "a blank query";
    m.searchQuery = "zz";
    EXPECT_EQ(listAccessibilityValue(m), localizedString("empty_search_title"));
    m.searchScopePresentation = SearchScopePresentation{"Editor", SearchScopeKind::application};
    EXPECT_EQ(listAccessibilityValue(m), localizedFormat("empty_scoped_search_title", "Editor"));
}

}  // namespace
}  // namespace vorsett
