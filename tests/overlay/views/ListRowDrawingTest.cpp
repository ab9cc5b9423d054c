#include "overlay/views/ListRowDrawing.h"

#include <gtest/gtest.h>

#include "overlay/theme/OverlayThemeTokens.h"
#include "overlay/views/FakeTextMeasurer.h"
#include "platform/KeyEvent.h"
#include "platform/Strings.h"
#include "support/SessionWindows.h"

namespace vorsett {
namespace {

using namespace vorsett::test;

SwitchTargetSection section(SwitchTargetSectionKind kind, std::int64_t start, std::int64_t count) {
    return SwitchTargetSection{std::move(kind), start, count, std::nullopt, false};
}

class ListRowDrawingTest : public ::testing::Test {
  protected:
    SessionEnvironment environment;
    ScopedFakeTextMeasurer fake;

    // Ten plain windows in a list of width 400 with the preview column.
    SwitcherContentViewModel model(int rows = 10) {
        SwitcherContentViewModel m;
        m.geometry.listWidth = 400;
        m.geometry.previewWidth = 300;
        m.geometry.rowCount = 9;
        for (int i = 0; i < rows; ++i) {
            m.targets.push_back(makeWindowTarget(
                window(10 + i, 100 + i, "w" + std::to_string(i), "App", "org.app")));
        }
        return m;
    }
    OverlayThemeTokens mist = OverlayThemeTokens::mist({});
    OverlayThemeTokens filled = [] {
        OverlayThemeTokens t = OverlayThemeTokens::mist({});
        t.targetMark = OverlayThemeTokens::TargetMark::filledSelection;
        return t;
    }();
};

TEST_F(ListRowDrawingTest, StatusChipsStandInSixteenPointSquaresFromTheRightEdge) {
    const Rect strip{100, 40, 200, 44};
    const auto two = statusChipSquares(2, strip);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0], (Rect{264, 54, 16, 16})) << "the first (minimized) chip is leftmost";
    EXPECT_EQ(two[1], (Rect{284, 54, 16, 16}));
    const auto six = statusChipSquares(6, strip);
    EXPECT_EQ(six.front().minX(), 300 - 116);
    EXPECT_TRUE(statusChipSquares(0, strip).empty());

    const Rect square{0, 0, 16, 16};
    EXPECT_EQ(fittedImageRect({0, 12}, square), square) << "no width: the whole square";
    EXPECT_EQ(fittedImageRect({12, 6}, square), (Rect{0, 4, 16, 8}));
}

TEST_F(ListRowDrawingTest, SectionCountAtOrBeforeARow) {
    WindowListRowLayout layout;
    layout.sections = {section(SwitchTargetSectionKind::hiddenOrMinimized(), 1, 2),
                       section(SwitchTargetSectionKind::applications(), 3, 4)};
    EXPECT_EQ(layout.sectionCount(0), 0) << "before the first section";
    EXPECT_EQ(layout.sectionCount(2), 1);
    EXPECT_EQ(layout.sectionCount(3), 2);
    EXPECT_EQ(layout.sectionCount(9), 2);
}

// Who carries which mark, and in which colours its texts are drawn.
TEST_F(ListRowDrawingTest, MarksAndColoursOfRowsByHighlightHoverAndSearch) {
    struct Case {
        const char* name;
        bool searching;
        std::int64_t selected;
        std::optional<std::int64_t> hovered;
        std::int64_t row;
        bool filledMark;
        bool highlighted, selectionMark;
        const char* titleColour;
    };
    const Case cases[] = {
        {"pointer took the highlight", false, 0, 3, 3, false, true, false, "primary"},
        {"selected row under a hover", false, 0, 3, 0, false, false, true, "primary"},
        {"search keeps the selection", true, 2, 5, 2, false, true, false, "primary"},
        {"hovered row while searching", true, 2, 5, 5, false, false, false, "hover"},
        {"filled selection", false, 1, std::nullopt, 1, true, true, false, "selection"},
        {"plain row", false, 1, std::nullopt, 4, true, false, false, "primary"},
    };
    for (const auto& c : cases) {
        auto m = model();
        m.isSearching = c.searching;
        m.selectedIndex = c.selected;
        m.hoveredIndex = c.hovered;
        const OverlayThemeTokens& tokens = c.filledMark ? filled : mist;
        const ListRowContent row = listRowContent(m, c.row);
        const ListRowFlags flags = listRowFlags(m, row, {}, tokens);
        EXPECT_EQ(flags.highlighted, c.highlighted) << c.name;
        EXPECT_EQ(flags.selectionMark, c.selectionMark) << c.name;
        const ListRowColors colors = listRowColors(tokens, flags, row.isHovered);
        const Color expected = std::string(c.titleColour) == "selection" ? tokens.selectionText
                               : std::string(c.titleColour) == "hover" ? tokens.rowHoverText.primary
                                                                       : tokens.primaryText;
        EXPECT_EQ(colors.title, expected) << c.name;
    }
    // The selected row's shortcut keeps its own colour under a hover elsewhere.
    auto m = model();
    m.hoveredIndex = 3;
    const ListRowContent selected = listRowContent(m, 0);
    EXPECT_EQ(listRowColors(mist, listRowFlags(m, selected, {}, mist), false).shortcut,
              mist.keyboardShortcutText);
}

TEST_F(ListRowDrawingTest, MinimizedRowsAreDimmedUnlessContrastIsIncreased) {
    auto m = model();
    m.targets[4] = makeWindowTarget(
        withState(window(50, 5, "min", "App", "org.app"), WindowState::minimized()));
    m.selectedIndex = 4;
    const ListRowContent row = listRowContent(m, 4);
    const ListRowFlags dim = listRowFlags(m, row, {}, filled);
    EXPECT_TRUE(dim.dimmed);
    EXPECT_EQ(listRowColors(filled, dim, false).title, filled.selectionSecondaryText);
    OverlayAppearanceEnvironment contrast;
    contrast.increaseContrast = true;
    EXPECT_FALSE(listRowFlags(m, row, contrast, filled).dimmed);
    EXPECT_TRUE(isDimmedState(WindowState(WindowState::screenTimeBit), false));
    EXPECT_FALSE(isDimmedState(WindowState(WindowState::otherSpaceBit), false));
}

TEST_F(ListRowDrawingTest, RowGeometryOfTheSelectionByThemeAndColumn) {
    auto m = model();
    m.showsPreviewColumn = true;
    const Rect rect{8, 60, 408, 44};
    OverlayRowGeometry joined = drawnRowGeometry(m, rect, 30, true, false);
    EXPECT_TRUE(joined.isJoined);
    EXPECT_EQ(joined.selectionFrame, (Rect{8, 60, 416, 44})) << "8 pt into the gap";
    EXPECT_EQ(joined.joinRadius, 10);
    EXPECT_EQ(joined.iconFrame, (Rect{18, 68, 28, 28}));
    EXPECT_EQ(drawnRowGeometry(m, rect, 30, true, true).joinRadius, 0) << "square with contrast";
    EXPECT_FALSE(drawnRowGeometry(m, rect, 30, false, false).isJoined);
    EXPECT_EQ(drawnRowGeometry(m, rect, 30, false, false).iconFrame, (Rect{20, 70, 24, 24}));

    m.theme = OverlayTheme::native;
    const OverlayRowGeometry native = drawnRowGeometry(m, rect, 30, true, false);
    EXPECT_FALSE(native.isJoined);
    EXPECT_EQ(native.selectionFrame, (Rect{8, 62, 408, 40}));

    m.theme = OverlayTheme::mist;
    m.showsGroupedScopeTree = true;
    EXPECT_EQ(drawnRowGeometry(m, rect, 30, false, false).iconFrame.minX(), 34);

    EXPECT_EQ(sheetRowGeometry(OverlayTheme::mist, rect, false).selectionFrame,
              (Rect{8, 60, 416, 44}));
    EXPECT_EQ(sheetRowGeometry(OverlayTheme::native, {8, 60, 408, 3}, false).selectionFrame,
              (Rect{8, 62, 408, 0}))
        << "never a negative height";
}

TEST_F(ListRowDrawingTest, SelectionFillByMarkColumnAndLift) {
    ListRowFlags flags;
    flags.highlighted = true;
    flags.previewColumn = false;
    EXPECT_FALSE(drawsSelectionFill(flags, mist)) << "the lifted layer marks the row";
    EXPECT_EQ(selectionFillRadius(flags), 12);
    flags.previewColumn = true;
    EXPECT_TRUE(drawsSelectionFill(flags, mist));
    EXPECT_EQ(selectionFillRadius(flags), 10);
    flags.filledMark = true;
    EXPECT_EQ(selectionFillRadius(flags), 8);
    OverlayThemeTokens unlifted = filled;
    unlifted.liftShadow.reset();
    flags.previewColumn = false;
    EXPECT_TRUE(drawsSelectionFill(flags, unlifted));
}

TEST_F(ListRowDrawingTest, TrailingTexts) {
    EXPECT_EQ(countWithoutArrows("2 windows ›"), "2 windows");
    EXPECT_EQ(countWithoutArrows("3 tabs → 1 ›"), "3 tabs 1");
    const KeyboardShortcut search(3, ModifierFlags::command | ModifierFlags::option, "F");
    EXPECT_EQ(rowShortcutText(RowShortcut::forNumber(3), search), "Super+Alt+3");
    EXPECT_EQ(rowShortcutText(RowShortcut::forLabel("T"), search), "T");
}

TEST_F(ListRowDrawingTest, WhatApplicationAndWindowRowsShow) {
    auto m = model(3);
    InstalledApplication app("Music", "/apps/Music.desktop", "/apps/Music.desktop", IconHandle{7},
                             std::string("org.music"), 70, WindowState(WindowState::hiddenBit));
    m.targets[1] =
        makeApplicationTarget(ApplicationTarget{app, ApplicationTargetSource::searchResult});
    m.targets[2] = makeApplicationTarget(
        ApplicationTarget{app, ApplicationTargetSource::runningWithoutWindows});
    const ListRowContent found = listRowContent(m, 1);
    EXPECT_EQ(found.title, localizedFormat("open_application", "Music"));
    EXPECT_EQ(found.context, "");
    EXPECT_EQ(found.count, "");
    EXPECT_FALSE(found.hasChildren);
    EXPECT_EQ(found.icon, IconHandle{7});
    const ListRowContent running = listRowContent(m, 2);
    EXPECT_EQ(running.title, "Music");
    EXPECT_EQ(running.context, "Music");
    ASSERT_EQ(running.chips.size(), 1u);
    m.showsPreviewColumn = true;
    EXPECT_TRUE(listRowContent(m, 2).chips.empty()) << "no state symbols beside the preview";
}

TEST_F(ListRowDrawingTest, IdentityBadgeSitsAtTheIconsLowerRight) {
    const Rect row{8, 100, 400, 56};
    const auto plain = identityBadgeGeometry(row, false, 0);
    EXPECT_EQ(plain.iconSquare, (Rect{20, 116, 24, 24}));
    EXPECT_EQ(plain.side, 15);
    EXPECT_EQ(plain.badge, (Rect{32, 128, 15, 15}));
    const auto highlighted = identityBadgeGeometry(row, true, 0);
    EXPECT_EQ(highlighted.side, 17);
    EXPECT_EQ(highlighted.badge, (Rect{32, 128, 17, 17})) << "3 pt beyond the 28 pt square";
    EXPECT_EQ(identityBadgeGeometry(row, false, 14).badge.minX(), 46);
}

TEST_F(ListRowDrawingTest, TreeGuidesAreAlignedToPixelsAndStopAtTheLiftedRow) {
    auto m = model(6);
    m.showsGroupedScopeTree = true;
    m.sections = {section(SwitchTargetSectionKind::windowTabs({1, 1, std::nullopt}, "W"), 0, 4),
                  section(SwitchTargetSectionKind::windowTabs({1, 2, std::nullopt}, "V"), 4, 2)};
    const Rect list{8, 60, 400, 500};
    const auto atTwo = scopeTreeGuideRects(m, list, std::nullopt, 2);
    ASSERT_EQ(atTwo.size(), 2u);
    // Header 60..88, glyph 68..80, guide from 84 to the middle of row 3.
    EXPECT_EQ(atTwo[0], (Rect{21.5, 84, 1, 88 + 3 * 44 + 22 - 84}));
    EXPECT_EQ(scopeTreeGuideRects(m, list, std::nullopt, 1)[0].minX(), 22);

    const Rect lifted = m.rowFrame(1, list);
    const auto cut = scopeTreeGuideRects(m, list, lifted, 2);
    ASSERT_EQ(cut.size(), 3u);
    EXPECT_EQ(cut[0].maxY(), lifted.minY());
    EXPECT_EQ(cut[1].minY(), lifted.maxY());

    // The lift marks the highlighted row only without the preview column.
    EXPECT_TRUE(liftedRowFrame(m, list, mist));
    m.showsPreviewColumn = true;
    EXPECT_FALSE(liftedRowFrame(m, list, mist));
    m.showsGroupedScopeTree = false;
    EXPECT_TRUE(scopeTreeGuideRects(m, list, std::nullopt, 2).empty());
}

TEST_F(ListRowDrawingTest, DividerOfTheSheetAndWhereTheTabInterruptsIt) {
    auto m = model();
    m.showsPreviewColumn = true;
    m.selectedIndex = 2;
    const OverlayLayout layout = m.overlayLayout();
    const Rect sheet = layout.sheetRegionFrame();
    EXPECT_EQ(sheet.minX(), layout.listFrame().maxX() + 8);
    EXPECT_EQ(sheet.minY(), 52);
    EXPECT_EQ(sheet.maxX(), layout.panelSize().width);

    EXPECT_FALSE(sheetDivider(m, layout, mist, false)) << "the tab needs no divider";
    const auto full = sheetDivider(m, layout, filled, false);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->x, sheet.minX() + 0.5);
    EXPECT_EQ(full->runs, (std::vector<std::pair<double, double>>{{sheet.minY(), sheet.maxY()}}));

    const auto interrupted = sheetDivider(m, layout, mist, true);
    ASSERT_TRUE(interrupted);
    const Rect row = m.rowFrame(2, layout.listFrame());
    EXPECT_EQ(interrupted->runs,
              (std::vector<std::pair<double, double>>{{sheet.minY(), row.minY() + 2.5},
                                                      {row.maxY() - 2.5, sheet.maxY()}}));
    m.selectedIndex = 40;
    EXPECT_EQ(sheetDivider(m, layout, mist, true)->runs.size(), 1u) << "no row, no gap";
    m.targets.clear();
    EXPECT_FALSE(sheetDivider(m, layout, filled, false)) << "an empty list draws no sheet";
}

TEST_F(ListRowDrawingTest, EmptyStateSpansTheListAndThePreviewColumn) {
    auto m = model(0);
    OverlayLayout layout = m.overlayLayout();
    EXPECT_EQ(emptyStateRect(m, layout), layout.listFrame());
    m.showsPreviewColumn = true;
    layout = m.overlayLayout();
    const Rect rect = emptyStateRect(m, layout);
    EXPECT_EQ(rect.minX(), layout.listFrame().minX());
    EXPECT_EQ(rect.maxX(), layout.previewFrame().maxX());
    EXPECT_EQ(drawingPreviewRect(m, layout), layout.previewFrame());
}

}  // namespace
}  // namespace vorsett
