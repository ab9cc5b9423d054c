#include "overlay/views/SwitcherContentViewModel.h"

#include <gtest/gtest.h>

#include "overlay/views/FakeTextMeasurer.h"
#include "support/SessionWindows.h"

namespace vorsett {
namespace {

using namespace vorsett::test;

SwitchTargetSection section(std::int64_t start, std::int64_t count) {
    return {SwitchTargetSectionKind::hiddenOrMinimized(), start, count, std::nullopt, false};
}

class SwitcherContentViewModelTest : public ::testing::Test {
  protected:
    SessionEnvironment environment;

    SwitcherContentViewModel modelWithRows(int count) {
        SwitcherContentViewModel model;
        for (int i = 0; i < count; ++i) {
            model.targets.push_back(makeWindowTarget(
                window(100 + i, static_cast<std::uint32_t>(i + 1), "Window " + std::to_string(i),
                       "App", "org.app" + std::to_string(i))));
        }
        return model;
    }
};

TEST_F(SwitcherContentViewModelTest, HighlightFollowsHoverOnlyWhileBrowsing) {
    struct Case {
        const char* why;
        bool searching;
        std::int64_t selected;
        std::optional<std::int64_t> hovered;
        std::optional<std::int64_t> expected;
    };
    const Case cases[] = {
        {"browsing follows the hovered row", false, 0, 3, 3},
        {"searching keeps the selection", true, 0, 3, 0},
        {"without hover the selection", false, 2, std::nullopt, 2},
        {"a selection before the first row", false, -1, std::nullopt, std::nullopt},
        {"a selection past the last row", false, 5, std::nullopt, std::nullopt},
        {"a hover past the last row", false, 1, 5, std::nullopt},
    };
    for (const auto& c : cases) {
        auto model = modelWithRows(5);
        model.isSearching = c.searching;
        model.selectedIndex = c.selected;
        model.hoveredIndex = c.hovered;
        const SwitchTarget* target = model.highlightedTarget();
        if (!c.expected) {
            EXPECT_EQ(target, nullptr) << c.why;
            EXPECT_EQ(model.highlightedWindow(), nullptr) << c.why;
            EXPECT_FALSE(model.highlightedIdentityDescription()) << c.why;
            continue;
        }
        ASSERT_NE(target, nullptr) << c.why;
        EXPECT_EQ(target, &model.targets[static_cast<std::size_t>(*c.expected)]) << c.why;
    }
}

TEST_F(SwitcherContentViewModelTest, IdentityDescriptionsTellTargetsApart) {
    auto model = modelWithRows(2);
    model.targets.push_back(
        makeApplicationTarget(ApplicationTarget{runningApplication("Notes", 50, "org.notes"),
                                                ApplicationTargetSource::runningWithoutWindows}));
    std::set<std::string> seen;
    for (std::int64_t i = 0; i < 3; ++i) {
        model.selectedIndex = i;
        seen.insert(*model.highlightedIdentityDescription());
    }
    EXPECT_EQ(seen.size(), 3u);
    auto again = model;
    again.targets[2] = makeApplicationTarget(ApplicationTarget{
        runningApplication("Notes", 50, "org.notes"), ApplicationTargetSource::searchResult});
    EXPECT_EQ(model.highlightedIdentityDescription(), again.highlightedIdentityDescription());
}

TEST_F(SwitcherContentViewModelTest, NumbersStopAtNineAndKeyLabelsWin) {
    auto model = modelWithRows(12);
    model.showsNumberShortcuts = true;
    model.applicationKeyLabels = {{"org.app2", "M"}, {"org.app10", "T"}};
    std::vector<std::optional<RowShortcut>> expected = {
        RowShortcut::forNumber(1),  RowShortcut::forNumber(2),
        RowShortcut::forLabel("M"), RowShortcut::forNumber(4),
        RowShortcut::forNumber(5),  RowShortcut::forNumber(6),
        RowShortcut::forNumber(7),  RowShortcut::forNumber(8),
        RowShortcut::forNumber(9),  std::nullopt,
        RowShortcut::forLabel("T"), std::nullopt};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(model.shortcut(static_cast<std::int64_t>(i)), expected[i]) << "row " << i;
    }
    EXPECT_EQ(model.shortcut(-1), std::nullopt);
    EXPECT_EQ(model.shortcut(12), std::nullopt);
}

TEST_F(SwitcherContentViewModelTest, ShortcutColumnMeasuresModifierNamesThenDigit) {
    ScopedFakeTextMeasurer fake;
    auto model = modelWithRows(3);
    EXPECT_EQ(model.shortcutColumnWidth(false), 0) << "nothing to show";

    model.showsNumberShortcuts = true;
    model.overlaySearchShortcut =
        KeyboardShortcut(3, ModifierFlags::command | ModifierFlags::option, "F");
    for (int digit = 1; digit <= 9; ++digit) {
        fake.measurer().setWidth("Super+Alt+" + std::to_string(digit), 30);
    }
    fake.measurer().setWidth("Super+Alt+5", 51.2);
    EXPECT_EQ(model.shortcutColumnWidth(false), 52) << "the widest label, rounded up";
    fake.measurer().setWidth("Super+Alt+5", 20);
    EXPECT_EQ(model.shortcutColumnWidth(false), 38) << "never narrower than 38";

    model.showsNumberShortcuts = false;
    model.hasAssignedApplicationKeys = true;
    EXPECT_EQ(model.shortcutColumnWidth(false), 0) << "no labels assigned";
    model.assignedApplicationKeyLabels = {"M", "WW"};
    fake.measurer().setWidth("WW", 17.5);
    EXPECT_EQ(model.shortcutColumnWidth(false), 18) << "labels have no minimum";
    model.assignedApplicationKeyLabels = {"MMM"};
    EXPECT_GT(model.shortcutColumnWidth(true), model.shortcutColumnWidth(false))
        << "increased contrast measures in bold";
}

TEST_F(SwitcherContentViewModelTest, RowFramesAddEverySectionHeaderAbove) {
    auto model = modelWithRows(8);
    model.showsGroupedScopeTree = true;
    model.density = Density::comfortable;
    model.sections = {section(3, 5), section(0, 3)};  // any order
    model.listScrollOffset = 10;
    const Rect list{20, 60, 400, 500};
    EXPECT_EQ(model.rowFrame(5, list), (Rect{20, 60 + 5 * 56 + 2 * 28 - 10, 400, 56}));
    EXPECT_EQ(model.rowFrame(0, list), (Rect{20, 60 + 28 - 10, 400, 56}));
    // The layout's query agrees with the plain frame.
    const auto layout = model.rowLayout(list);
    EXPECT_EQ(layout.rowFrame(3), model.rowFrame(3, list));
    EXPECT_EQ(layout.headerFrame(model.sections[0]).minY(), 60 + 168 + 28 - 10);
}

TEST_F(SwitcherContentViewModelTest, VisibleItemsOfTwelveComfortableRows) {
    WindowListRowLayout layout{12, 56, 24, Rect{0, 60, 400, 504}, 0, {section(0, 12)}};
    auto items = layout.visibleItems(layout.viewport);
    ASSERT_EQ(items.rows.size(), 9u);
    EXPECT_EQ(items.rows.front().rect, (Rect{0, 84, 400, 56}));
    EXPECT_EQ(items.rows.back().index, 8);
    EXPECT_EQ(items.rows.back().rect, (Rect{0, 532, 400, 56})) << "cut by the bottom at 564";
    ASSERT_EQ(items.headers.size(), 1u);
    EXPECT_EQ(items.headers[0].rect, (Rect{0, 60, 400, 24}));

    layout.scrollOffset = 30;
    items = layout.visibleItems(layout.viewport);
    EXPECT_EQ(items.rows.front().index, 0);
    EXPECT_EQ(items.rows.front().rect, (Rect{0, 54, 400, 56})) << "crosses the top edge";
    EXPECT_TRUE(items.headers.empty()) << "the header spans 30 to 54";
}

TEST_F(SwitcherContentViewModelTest, RowsTouchingAnEdgeAreNotVisible) {
    WindowListRowLayout layout{4, 44, 24, Rect{0, 0, 300, 1000}, 0, {}};
    // Rows at 0-44, 44-88, 88-132, 132-176.
    auto items = layout.visibleItems(Rect{0, 44, 300, 88});
    ASSERT_EQ(items.rows.size(), 2u);
    EXPECT_EQ(items.rows[0].index, 1);
    EXPECT_EQ(items.rows[1].index, 2);
    EXPECT_TRUE(WindowListRowLayout{}.visibleItems(Rect{0, 0, 10, 10}).rows.empty());
}

TEST_F(SwitcherContentViewModelTest, ViewportClampKeepsAnEightPointMargin) {
    struct Case {
        WindowListViewport viewport;
        std::int64_t rows;
        double rowHeight;
        double extra;
        double expected;
    };
    const Case cases[] = {
        {{9, 700, std::nullopt}, 20, 56, 48, 672},        {{9, -12, std::nullopt}, 20, 56, 48, 0},
        {{9, 300, std::nullopt}, 20, 56, 48, 300},        {{9, 100, 600.0}, 5, 44, 24, 0},
        {{9, std::nan(""), std::nullopt}, 20, 56, 48, 0},
    };
    for (const auto& c : cases) {
        auto viewport = c.viewport;
        viewport.clampOffset(c.rows, c.rowHeight, c.extra);
        EXPECT_EQ(viewport.offsetInPoints, c.expected);
    }
}

TEST_F(SwitcherContentViewModelTest, BottomBandOnlyWhenTheListRunsPastTheClip) {
    const Rect list{10, 0, 300, 400};
    EXPECT_EQ(edgeBandFrame(Rect{0, 100, 500, 400}, false, list), (Rect{10, 372, 300, 28}));
    EXPECT_EQ(edgeBandFrame(Rect{0, 0, 500, 400}, false, list), (Rect{10, 400, 300, 0}))
        << "the list ends at the clip's bottom";
    EXPECT_EQ(edgeBandFrame(Rect{0, 0, 500, 400}, true, list), (Rect{10, 372, 300, 28}));
    EXPECT_EQ(edgeBandFrame(Rect{0, 390, 500, 20}, true, list), (Rect{10, 390, 300, 10}))
        << "never taller than the overlap";
    EXPECT_EQ(edgeBandFrame(std::nullopt, true, list), (Rect{10, 400, 300, 0}));
}

TEST_F(SwitcherContentViewModelTest, ListContentIgnoresSelectionHoverAndScroll) {
    auto model = modelWithRows(3);
    auto other = model;
    other.hoveredIndex = 2;
    other.selectedIndex = 1;
    other.listScrollOffset = 40;
    other.secureInputEnabled = true;
    EXPECT_TRUE(model.hasSameListContent(other));

    auto retitled = model;
    WindowModel renamed = *targetWindow(retitled.targets[1]);
    renamed.title = "Renamed";
    retitled.targets[1] = makeWindowTarget(renamed);
    EXPECT_FALSE(model.hasSameListContent(retitled));

    auto searching = model;
    searching.searchQuery = "x";
    EXPECT_FALSE(model.hasSameListContent(searching));

    // Same rows, but a table derived from them changed: the ordinals drawn
    // beside the windows of one application.
    auto renumbered = model;
    renumbered.windowOrdinalsByIdentity[targetWindow(model.targets[0])->identity] = 2;
    EXPECT_FALSE(model.hasSameListContent(renumbered));

    // Rows without a window of their own are compared by what they show.
    auto withApplication = model;
    withApplication.targets.push_back(
        makeApplicationTarget(ApplicationTarget{runningApplication("Notes", 50, "org.notes"),
                                                ApplicationTargetSource::runningWithoutWindows}));
    auto otherApplication = model;
    otherApplication.targets.push_back(
        makeApplicationTarget(ApplicationTarget{runningApplication("Mail", 51, "org.mail"),
                                                ApplicationTargetSource::runningWithoutWindows}));
    EXPECT_TRUE(withApplication.hasSameListContent(withApplication));
    EXPECT_FALSE(withApplication.hasSameListContent(otherApplication));
}

TEST_F(SwitcherContentViewModelTest, RowContentComparesIconsByIdentity) {
    WindowModel a = window(1, 1, "Doc", "Editor", "org.editor");
    a.applicationIcon = IconHandle{7};
    WindowModel b = a;
    EXPECT_TRUE(hasSameRowContent(makeWindowTarget(a), makeWindowTarget(b)));
    b.applicationIcon = IconHandle{8};  // another object of the same picture
    EXPECT_FALSE(hasSameRowContent(makeWindowTarget(a), makeWindowTarget(b)));
    const ApplicationTarget app{runningApplication("Notes", 5, "org.notes"),
                                ApplicationTargetSource::runningWithoutWindows};
    EXPECT_FALSE(hasSameRowContent(makeWindowTarget(a), makeApplicationTarget(app)));
    auto found = app;
    found.source = ApplicationTargetSource::searchResult;
    EXPECT_FALSE(hasSameRowContent(makeApplicationTarget(app), makeApplicationTarget(found)));
}

}  // namespace
}  // namespace vorsett
