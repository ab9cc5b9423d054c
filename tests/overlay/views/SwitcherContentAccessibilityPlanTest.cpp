#include "overlay/views/SwitcherContentAccessibilityPlan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "overlay/views/ContentTexts.h"
#include "overlay/views/FakeTextMeasurer.h"
#include "platform/Log.h"
#include "platform/Strings.h"
#include "support/ContentViewSamples.h"

namespace vorsett {
namespace {

using namespace vorsett::test;
using EntryKind = AccessibleListEntry::Kind;

std::vector<std::string> describe(const SwitcherContentAccessibilityPlan& plan) {
    std::vector<std::string> out;
    for (const AccessibleListEntry& entry : plan.list) {
        out.push_back(entry.kind == EntryKind::row ? "row " + std::to_string(entry.position)
                                              : "section " + plan.sections[entry.position].label);
    }
    return out;
}

class SwitcherContentAccessibilityPlanTest : public ::testing::Test {
  protected:
    test::ScopedFakeTextMeasurer measurer_;
};

TEST_F(SwitcherContentAccessibilityPlanTest, HeadingsStandBeforeTheirRows) {
    SwitcherContentViewModel m = sampleWindowsModel(3, 4);
    m.targets.push_back(sampleApplication("Mail", ApplicationTargetSource::runningWithoutWindows));
    m.targets.push_back(sampleApplication("Maps", ApplicationTargetSource::searchResult));
    m.sections = {SwitchTargetSection{SwitchTargetSectionKind::applications(), 3, 2}};
    const Rect list = m.overlayLayout().listRegionFrame();

    const SwitcherContentAccessibilityPlan plan = makeAccessibilityPlan(m, list);
    const std::string heading = localizedFormat("applications_label", 2);
    EXPECT_EQ(describe(plan), (std::vector<std::string>{"row 0", "row 1", "row 2",
                                                        "section " + heading, "row 3", "row 4"}));
    ASSERT_EQ(plan.sections.size(), 1u);
    EXPECT_FALSE(plan.sections[0].isGroup);
    EXPECT_EQ(plan.sections[0].frame, m.rowLayout(list).headerFrame(m.sections[0]));

    ASSERT_EQ(plan.rows.size(), 5u);
    EXPECT_FALSE(plan.rows[3].isButton) << "a running application without windows is a row";
    EXPECT_TRUE(plan.rows[4].isButton) << "an application found by search is a button";
    EXPECT_EQ(plan.rows[1].label, accessibilityLabel(m.targets[1], 1, false, 5, false, &m));
    EXPECT_NE(plan.rows[1].label.find(localizedFormat("window_position", 2, 5)), std::string::npos)
        << "rows speak their position";
    EXPECT_EQ(plan.rows[2].identity, targetIdentity(m.targets[2]));
}

TEST_F(SwitcherContentAccessibilityPlanTest, TabSectionIsAGroupAroundItsRows) {
    SwitcherContentViewModel m = sampleWindowsModel(5, 4);
    SwitchTargetSection tabs{
        SwitchTargetSectionKind::windowTabs(WindowIdentity{10, 1, {}}, "Project · main"), 0, 4};
    m.sections = {tabs};
    const Rect list = m.overlayLayout().listRegionFrame();

    const SwitcherContentAccessibilityPlan plan = makeAccessibilityPlan(m, list);
    EXPECT_EQ(describe(plan), (std::vector<std::string>{"section Project, main", "row 4"}))
        << "the group's rows are its children, not the list's";
    const AccessibleSectionPlan& group = plan.sections[0];
    EXPECT_TRUE(group.isGroup);
    EXPECT_EQ(group.rows, (std::vector<std::int64_t>{0, 1, 2, 3}));

    // The group spans the heading and four rows, clipped to the list.
    const WindowListRowLayout layout = m.rowLayout(list);
    const Rect heading = layout.headerFrame(tabs);
    EXPECT_EQ(group.frame.minY(), heading.minY());
    EXPECT_EQ(group.frame.maxY(), std::min(layout.rowFrame(3).maxY(), list.maxY()));
    for (std::int64_t i = 0; i < 4; ++i) {
        const AccessibleRowPlan& row = plan.rows[static_cast<std::size_t>(i)];
        EXPECT_EQ(row.group, 0u);
        EXPECT_EQ(row.frameInGroup, (Rect{row.frame.minX() - group.frame.minX(),
                                          group.frame.maxY() - row.frame.maxY(), row.frame.width(),
                                          row.frame.height()}))
            << "measured from the group's bottom-left corner, row " << i;
    }
    EXPECT_EQ(plan.rows[3].frameInGroup.minY(), 0) << "the last row sits on the group's bottom";
    EXPECT_FALSE(plan.rows[4].group);
}

TEST_F(SwitcherContentAccessibilityPlanTest, EmptyTabSectionIsAHeading) {
    SwitcherContentViewModel m = sampleWindowsModel(2, 4);
    m.sections = {SwitchTargetSection{
        SwitchTargetSectionKind::windowTabs(WindowIdentity{10, 1, {}}, "A · B"), 1, 0}};
    const SwitcherContentAccessibilityPlan plan =
        makeAccessibilityPlan(m, m.overlayLayout().listRegionFrame());
    EXPECT_EQ(describe(plan), (std::vector<std::string>{"row 0", "section A, B", "row 1"}));
    EXPECT_FALSE(plan.sections[0].isGroup);
}

TEST_F(SwitcherContentAccessibilityPlanTest, SecondSectionAtTheSameRowIsAFault) {
    LogCapture log;
    SwitcherContentViewModel m = sampleWindowsModel(4, 4);
    m.sections = {SwitchTargetSection{SwitchTargetSectionKind::hiddenOrMinimized(), 2, 1},
                  SwitchTargetSection{SwitchTargetSectionKind::applications(), 2, 2}};
    const SwitcherContentAccessibilityPlan plan =
        makeAccessibilityPlan(m, m.overlayLayout().listRegionFrame());
    EXPECT_EQ(describe(plan),
              (std::vector<std::string>{"row 0", "row 1", "section " + sectionLabel(m.sections[0]),
                                        "row 2", "row 3"}));
    EXPECT_TRUE(
        log.contains("Duplicate section start index while building accessibility separators"));
}

TEST_F(SwitcherContentAccessibilityPlanTest, HighlightSelectsAndFocusesOneRow) {
    struct Case {
        bool searching;
        std::int64_t selected;
        std::optional<std::int64_t> hovered;
        std::optional<std::int64_t> expected;
    };
    const std::vector<Case> cases = {
        {true, 1, 3, 1},   // searching: the selection, whatever the hover
        {false, 1, 3, 3},  // else the hovered row
        {false, 1, std::nullopt, 1},
        {false, 4, std::nullopt, std::nullopt},  // past the end: nothing
        {false, -1, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SwitcherContentViewModel m = sampleWindowsModel(4, 4);
        m.isSearching = c.searching;
        m.selectedIndex = c.selected;
        m.hoveredIndex = c.hovered;
        const SwitcherContentAccessibilityPlan plan =
            makeAccessibilityPlan(m, m.overlayLayout().listRegionFrame());
        EXPECT_EQ(plan.selectedRow, c.expected);
        for (const AccessibleRowPlan& row : plan.rows) {
            EXPECT_EQ(row.isHighlighted, c.expected == row.index) << "row " << row.index;
        }
    }
}

TEST_F(SwitcherContentAccessibilityPlanTest, PreviewElementsFollowTheHighlight) {
    SwitcherContentViewModel m = sampleWindowsModel(3, 4);
    m.showsPreviewColumn = true;
    m.selectedIndex = 2;
    SwitcherContentAccessibilityPlan plan =
        makeAccessibilityPlan(m, m.overlayLayout().listRegionFrame());
    ASSERT_TRUE(plan.preview);
    EXPECT_EQ(plan.preview->label, previewAccessibilityLabel(m.targets[2]));
    EXPECT_EQ(plan.preview->frame, m.overlayLayout().previewFrame());

    m.previewFooterState = PreviewFooterState::unavailable;
    plan = makeAccessibilityPlan(m, m.overlayLayout().listRegionFrame());
    ASSERT_TRUE(plan.previewStatus);
    EXPECT_FALSE(plan.previewStatus->label.empty());

    SwitcherContentViewModel empty = sampleWindowsModel(0, 4);
    empty.showsPreviewColumn = true;
    plan = makeAccessibilityPlan(empty, empty.overlayLayout().listRegionFrame());
    EXPECT_FALSE(plan.preview) << "no highlighted target, no preview element";
    EXPECT_FALSE(plan.selectedRow);
    EXPECT_TRUE(plan.list.empty());
}

TEST_F(SwitcherContentAccessibilityPlanTest, RowsScrolledOutKeepTheirFramesOutsideTheList) {
    SwitcherContentViewModel m = sampleWindowsModel(8, 4);
    m.listScrollOffset = 2 * m.rowHeight();
    const Rect list = m.overlayLayout().listRegionFrame();
    const SwitcherContentAccessibilityPlan plan = makeAccessibilityPlan(m, list);
    ASSERT_EQ(plan.rows.size(), 8u);
    EXPECT_EQ(plan.rows[0].frame, m.rowFrame(0, list)) << "above the list, unclipped";
    EXPECT_LT(plan.rows[0].frame.maxY(), list.minY() + 1);
    EXPECT_EQ(plan.rows[7].frame, m.rowFrame(7, list));
    EXPECT_GT(plan.rows[7].frame.minY(), list.maxY() - 1);
    const Rect straddling = m.rowFrame(6, list);
    ASSERT_TRUE(straddling.intersects(list) && straddling.maxY() > list.maxY());
    EXPECT_EQ(plan.rows[6].frame, straddling.intersection(list)) << "clipped where it meets";
}

}  // namespace
}  // namespace vorsett
