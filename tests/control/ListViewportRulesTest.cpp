#include "control/ListViewportRules.h"

#include <gtest/gtest.h>

namespace vorsett {
namespace {

// 20 compact rows, no sections, 9 rows visible (396 points).
ListViewportMeasure compactList(std::int64_t rows = 20) {
    return ListViewportMeasure::make(rows, {}, false, false);
}

WindowListViewport nineRows(double offset = 0) {
    return WindowListViewport{9, offset, 396.0};
}

TEST(ListViewportRulesTest, CentringPutsTheSelectionHalfTheVisibleRowsBelowTheTop) {
    const ListViewportMeasure list = compactList();
    struct Case {
        std::int64_t index;
        double offset;
    } cases[] = {{10, 44 * 10 - 44 * 4}, {0, 0}, {19, 492}};
    for (const Case& c : cases) {
        WindowListViewport viewport = nineRows(100);
        list.centre(viewport, c.index);
        EXPECT_DOUBLE_EQ(viewport.offsetInPoints, c.offset) << "row " << c.index;
    }
}

TEST(ListViewportRulesTest, ScrollingStopsAtBothEndsOfTheContent) {
    const ListViewportMeasure list = compactList();
    WindowListViewport viewport = nineRows(30);
    list.scroll(viewport, -100);
    EXPECT_EQ(viewport.offsetInPoints, 0);
    list.scroll(viewport, 5000);
    EXPECT_EQ(viewport.offsetInPoints, 44 * 20 + 8 - 396);
    list.scroll(viewport, -2);
    EXPECT_EQ(viewport.offsetInPoints, 490);
}

TEST(ListViewportRulesTest, RevealingScrollsTheLeastThatKeepsTheRowInsideTheMargins) {
    const ListViewportMeasure list = compactList();
    // Row 9 lies just below the visible part: its bottom ends 28 points above
    // the bottom edge.
    WindowListViewport viewport = nineRows(0);
    list.reveal(viewport, 9);
    EXPECT_DOUBLE_EQ(viewport.offsetInPoints, 44 * 10 + 28 - 396);
    // A visible row changes nothing.
    const double before = viewport.offsetInPoints;
    list.reveal(viewport, 5);
    EXPECT_DOUBLE_EQ(viewport.offsetInPoints, before);
    // A row above the top comes down 28 points below the top edge.
    viewport = nineRows(300);
    list.reveal(viewport, 5);
    EXPECT_DOUBLE_EQ(viewport.offsetInPoints, 44 * 5 - 28);
    // The last row needs no bottom margin once the list ends in the view.
    viewport = nineRows(400);
    list.reveal(viewport, 19);
    EXPECT_DOUBLE_EQ(viewport.offsetInPoints, 492);
}

TEST(ListViewportRulesTest, TreeSectionHeadersCountAboveTheirRows) {
    // Comfortable rows, a tree with sections at 0 and 4: row 4 sits below two
    // headers of 28 points.
    std::vector<SwitchTargetSection> sections(2);
    sections[0].startIndex = 0;
    sections[1].startIndex = 4;
    const ListViewportMeasure tree = ListViewportMeasure::make(12, sections, true, true);
    EXPECT_DOUBLE_EQ(tree.rowTop(4), 56 * 4 + 28 * 2);
    EXPECT_DOUBLE_EQ(tree.contentHeight(), 56 * 12 + 28 * 2 + 8);
    // Revealing row 4 from below keeps its header in view, 28 points down.
    WindowListViewport viewport{5, 400, 280.0};
    tree.reveal(viewport, 4);
    EXPECT_DOUBLE_EQ(viewport.offsetInPoints, 56 * 4 + 28 * 2 - 28 - 28);
    // Without the tree the same sections have 24-point headers and the header
    // does not take part in revealing.
    const ListViewportMeasure flat = ListViewportMeasure::make(12, sections, false, true);
    viewport = WindowListViewport{5, 400, 280.0};
    flat.reveal(viewport, 4);
    EXPECT_DOUBLE_EQ(viewport.offsetInPoints, 56 * 4 + 24 * 2 - 28);
}

TEST(ListViewportRulesTest, CentringATreeSectionStartKeepsItsHeaderVisible) {
    std::vector<SwitchTargetSection> sections(2);
    sections[0].startIndex = 0;
    sections[1].startIndex = 10;
    const ListViewportMeasure tree = ListViewportMeasure::make(30, sections, true, false);
    WindowListViewport viewport = nineRows();
    tree.centre(viewport, 10);
    const double top = tree.rowTop(10);
    EXPECT_LE(viewport.offsetInPoints, top - 28);
    EXPECT_GE(top + 44, viewport.offsetInPoints);
}

// After the list changed: a row that moved is revealed where it is now; one
// that stayed, even out of sight, leaves the offset alone (only clamped).
TEST(ListViewportRulesTest, FollowingRevealsARowOnlyWhenItMoved) {
    const ListViewportMeasure list = compactList();
    struct Case {
        const char* what;
        double offset;
        std::int64_t index;
        std::optional<double> topBefore;
        double expected;
    };
    const Case cases[] = {
        {"moved from row 1 to the last row", 0, 19, 44.0, 492},
        {"moved within sight", 0, 3, 44.0, 0},
        {"new to the list, below sight", 0, 12, std::nullopt, 44 * 13 + 28 - 396},
        {"stayed, out of sight", 300, 1, 44.0, 300},
        {"stayed, past the new end", 900, 1, 44.0, 492},
        {"no such row", 100, 20, 44.0, 100},
    };
    for (const Case& c : cases) {
        WindowListViewport viewport = nineRows(c.offset);
        list.follow(viewport, c.index, c.topBefore);
        EXPECT_DOUBLE_EQ(viewport.offsetInPoints, c.expected) << c.what;
    }
}

TEST(ListViewportRulesTest, RefittingClampsTheOffsetToTheNewVisibleHeight) {
    const ListViewportMeasure list = compactList();
    WindowListViewport viewport = nineRows(492);
    list.refit(viewport, 15, 44 * 15);
    EXPECT_EQ(viewport.rowLimit, 15);
    EXPECT_EQ(viewport.viewportHeight, 44 * 15);
    EXPECT_DOUBLE_EQ(viewport.offsetInPoints, 44 * 20 + 8 - 44 * 15);
    // A short list cannot scroll at all.
    const ListViewportMeasure shortList = compactList(3);
    shortList.refit(viewport, 9, 396);
    EXPECT_EQ(viewport.offsetInPoints, 0);
}

}  // namespace
}  // namespace vorsett
