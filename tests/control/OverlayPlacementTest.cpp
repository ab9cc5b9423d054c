#include "control/OverlayPlacement.h"

#include <gtest/gtest.h>

#include "control/DisplayChoice.h"
#include "control/RowsCycle.h"

namespace vorsett {
namespace {

using Visibility = AppSettings::DisplayVisibility;

ResolvedOverlayGeometry columns(double list, double preview, std::int64_t rows = 9) {
    ResolvedOverlayGeometry geometry;
    geometry.listWidth = list;
    geometry.previewWidth = preview;
    geometry.rowCount = rows;
    return geometry;
}

TEST(OverlayPlacementTest, DividerDoubleClickWritesTheDefaultSplitWithinBounds) {
    struct Case {
        double list, preview;
        bool comfortable;
        double expectedList, expectedPreview;
    } cases[] = {
        {420, 504, true, 420, 504},
        // 35/68 of 600 is 308.8: rounded to 309 and raised to 320.
        {300, 300, false, 320, 280},
        {420, 396, false, 420, 396},
        // 5/11 of 1900 is 863.6: lowered to 720, the preview gets the rest.
        {900, 1000, true, 720, 1180},
        // 5/11 of 2000 is 909.1: the list 720 leaves 1280, over the preview's
        // 1200, so the list takes 800 and is clamped back to 720.
        {1000, 1000, true, 720, 1200},
    };
    for (const Case& c : cases) {
        OverlayGeometry stored;
        stored.rowCount = 40;
        stored.verticalOffset = 0.2;
        const OverlayGeometry written = OverlayPlacement::dividerResetGeometry(
            columns(c.list, c.preview), stored, c.comfortable);
        EXPECT_EQ(written.listWidth, c.expectedList) << c.list << " + " << c.preview;
        EXPECT_EQ(written.previewWidth, c.expectedPreview) << c.list << " + " << c.preview;
        EXPECT_EQ(written.rowCount, 20);
        EXPECT_EQ(written.verticalOffset, 0.2);
    }
}

TEST(OverlayPlacementTest, MoveDoubleClickCentresAndKeepsTheSizes) {
    OverlayGeometry stored{500.0, 600.0, 12, -0.3};
    EXPECT_EQ(OverlayPlacement::centredGeometry(stored), (OverlayGeometry{500.0, 600.0, 12, 0.0}));
}

TEST(OverlayPlacementTest, PanelFrameKeepsTwentyFourPointsFromTheVisibleEdges) {
    const Rect visible{0, 40, 1000, 760};
    // Centred.
    EXPECT_EQ(OverlayPlacement::panelFrame(visible, Size{400, 300}, 0),
              (Rect{300, 40 + 380 - 150, 400, 300}));
    // Pushed above the top: the top margin holds.
    EXPECT_EQ(OverlayPlacement::panelFrame(visible, Size{400, 300}, 0.5).maxY(), 800 - 24);
    // Pushed below the bottom: the bottom margin holds.
    EXPECT_EQ(OverlayPlacement::panelFrame(visible, Size{400, 300}, -0.5).minY(), 40 + 24);
    // Taller than the frame less 48: 24 below the top, past the bottom.
    const Rect tall = OverlayPlacement::panelFrame(visible, Size{400, 740}, 0);
    EXPECT_EQ(tall.maxY(), 800 - 24);
    EXPECT_LT(tall.minY(), 40 + 24);
}

TEST(OverlayPlacementTest, PreviewPixelSizeIsCappedAtSixteenHundred) {
    ResolvedOverlayGeometry geometry = columns(420, 900, 3);
    // Three rows leave no room under the header: no height at all, and the
    // width alone is capped.
    EXPECT_EQ(OverlayPlacement::previewPixelSize(geometry, Density::compact, 2), (Size{1600, 0}));
    // 16 compact rows are 704 points: 704 - 144 = 560 points high, so the
    // area is 1800 x 1120 pixels at scale 2, scaled down by 1600 / 1800.
    geometry.rowCount = 16;
    const Size size = OverlayPlacement::previewPixelSize(geometry, Density::compact, 2);
    EXPECT_DOUBLE_EQ(size.width, 1600);
    EXPECT_DOUBLE_EQ(size.height, 1120 * 1600.0 / 1800.0);
    // The largest panel's need wins; equal sides keep the first.
    EXPECT_EQ(OverlayPlacement::largestPreviewSize({{800, 400}, {1000, 300}, {300, 1000}}),
              (Size{1000, 300}));
    EXPECT_EQ(OverlayPlacement::largestPreviewSize({}), (Size{0, 0}));
}

TEST(OverlayPlacementTest, RowsHeightSettleEasesOutAndLandsOnTheTarget) {
    EXPECT_EQ(OverlayPlacement::settledRowsHeight(300, 396, 0), 300);
    EXPECT_DOUBLE_EQ(OverlayPlacement::settledRowsHeight(300, 396, 0.5), 300 + 96 * 0.875);
    EXPECT_EQ(OverlayPlacement::settledRowsHeight(300, 396, 1), 396);
}

TEST(DisplayChoiceTest, TheAnchorIsTheDisplayWithTheLargestOverlap) {
    DisplayChoice choice;
    choice.displays = {{1, Rect{0, 0, 1000, 800}},
                       {2, Rect{1000, 0, 1000, 800}},
                       {std::nullopt, Rect{2000, 0, 1000, 800}}};
    choice.mainDisplay = 1;
    // Mostly on display 2.
    EXPECT_EQ(choice.anchorDisplay(Rect{900, 0, 400, 300}), 1u);
    // Equal overlap: the first in the list.
    EXPECT_EQ(choice.anchorDisplay(Rect{800, 0, 400, 300}), 0u);
    // No window: the main display.
    EXPECT_EQ(choice.anchorDisplay(std::nullopt), 1u);
    // Off every display: the first.
    EXPECT_EQ(choice.anchorDisplay(Rect{5000, 5000, 10, 10}), 0u);
    EXPECT_EQ(DisplayChoice{}.anchorDisplay(std::nullopt), std::nullopt);
}

TEST(DisplayChoiceTest, EachVisibilityChoosesItsDisplays) {
    DisplayChoice choice;
    choice.displays = {{1, Rect{0, 0, 1000, 800}},
                       {std::nullopt, Rect{1000, 0, 1000, 800}},
                       {3, Rect{2000, 0, 1000, 800}}};
    const Rect onThird{2100, 100, 300, 300};
    // All displays: the anchor's first, the one without an identifier left out.
    EXPECT_EQ(choice.choose(Visibility::allDisplays, onThird), (std::vector<std::size_t>{2, 0}));
    EXPECT_EQ(choice.choose(Visibility::focusedDisplay, onThird), (std::vector<std::size_t>{2}));
    // No main display and no pointer screen: the anchor stands in.
    EXPECT_EQ(choice.choose(Visibility::mainDisplay, onThird), (std::vector<std::size_t>{2}));
    EXPECT_EQ(choice.choose(Visibility::followMouseCursor, onThird), (std::vector<std::size_t>{2}));
    choice.mainDisplay = 0;
    choice.pointerDisplay = 1;
    EXPECT_EQ(choice.choose(Visibility::mainDisplay, onThird), (std::vector<std::size_t>{0}));
    EXPECT_EQ(choice.choose(Visibility::followMouseCursor, onThird), (std::vector<std::size_t>{1}));
    EXPECT_TRUE(DisplayChoice{}.choose(Visibility::allDisplays, onThird).empty());
}

TEST(RowsCycleTest, EachPressMovesOneStepThroughTheGrouping) {
    using Level = ApplicationLevel;
    using Tabs = EligibleWindowTabPresentation;
    struct Case {
        Level current;
        bool hasTabs;
        RowsCycleStep step;
    } cases[] = {
        {Level::application, false, {false, Tabs::nested, Level::windows}},
        {Level::application, true, {false, Tabs::nested, Level::windows}},
        {Level::windows, true, {false, Tabs::separate, Level::tabs}},
        {Level::windows, false, {true, std::nullopt, Level::application}},
        {Level::tabs, true, {true, std::nullopt, Level::application}},
        {Level::tabs, false, {true, std::nullopt, Level::application}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RowsCycleStep::after(c.current, c.hasTabs), c.step)
            << rawValue(c.current) << (c.hasTabs ? " with tabs" : "");
    }
}

}  // namespace
}  // namespace vorsett
