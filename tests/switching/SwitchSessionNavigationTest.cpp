#include <gtest/gtest.h>

#include "support/SessionWindows.h"
#include "switching/SwitchSession.h"
#include "switching/SwitchSessionTestApi.h"

namespace vorsett {
namespace {

using namespace vorsett::test;
using Strings = std::vector<std::string>;

class SwitchSessionNavigationTest : public ::testing::Test {
  protected:
    SessionEnvironment environment;

    WindowModel editor1 = window(20, 1, "one.cpp", "Editor", "org.editor");
    WindowModel terminal = window(30, 2, "shell", "Terminal", "org.terminal");
    WindowModel editor2 = window(20, 3, "two.cpp", "Editor", "org.editor");
    WindowModel script = window(40, 4, "plot", "Plot", std::nullopt);
    WindowModel editor3 = window(20, 5, "three.cpp", "Editor", "org.editor");
    WindowModel notes = window(50, 6, "todo", "Notes", "org.notes");
    WindowModel editor4 = window(20, 7, "four.cpp", "Editor", "org.editor");
};

TEST_F(SwitchSessionNavigationTest, MovingWrapsAndEndsTheKeyCycle) {
    auto session = makeSession({editor1, terminal, script});
    ASSERT_TRUE(session->selectApplicationKeyTarget("org.editor"));
    session->setSelectedIndex(0);
    session->setHoveredIndex(2);
    session->moveSelection(SwitchDirection::backward);
    EXPECT_EQ(session->selectedIndex(), 2);
    EXPECT_FALSE(session->hoveredIndex());
    EXPECT_FALSE(session->applicationKeyBundleIdentifier());
    session->moveSelection(SwitchDirection::forward);
    EXPECT_EQ(session->selectedIndex(), 0);

    auto empty = makeSession({}, SessionOptions().running({runningApplication("A", 1, "a")}));
    SwitchSessionTestApi::clearRows(*empty);
    empty->moveSelection(SwitchDirection::forward);
    EXPECT_EQ(empty->selectedIndex(), 0);
}

TEST_F(SwitchSessionNavigationTest, HighlightFollowsThePointerOnlyWhileBrowsing) {
    auto session = makeSession({editor1, terminal, script});
    session->setHoveredIndex(2);
    EXPECT_EQ(targetIdentity(*session->highlightedTarget()),
              SwitchTargetIdentity::forWindow(script.identity));
    SwitchSessionTestApi::setSearching(*session, true);
    EXPECT_EQ(targetIdentity(*session->highlightedTarget()),
              SwitchTargetIdentity::forWindow(terminal.identity));
    session->setSelectedIndex(7);
    EXPECT_FALSE(session->highlightedTarget());
}

TEST_F(SwitchSessionNavigationTest, ApplicationKeysCycleThroughAnApplicationsRows) {
    // The editor's rows are 0, 2 and 4; the session opened on row 0.
    auto session = makeSession({editor1, terminal, editor2, script, editor3, notes});
    ASSERT_EQ(titlesOf(session->targets()),
              (Strings{"one.cpp", "shell", "two.cpp", "plot", "three.cpp", "todo"}));
    std::vector<int> selections;
    for (int press = 0; press < 4; ++press) {
        ASSERT_TRUE(session->selectApplicationKeyTarget("org.editor"));
        selections.push_back(session->selectedIndex());
    }
    EXPECT_EQ(selections, (std::vector<int>{2, 4, 0, 2}));
    session->moveSelection(SwitchDirection::forward);
    ASSERT_TRUE(session->selectApplicationKeyTarget("org.editor"));
    EXPECT_EQ(session->selectedIndex(), 2);

    EXPECT_FALSE(session->selectApplicationKeyTarget("org.absent"));
    EXPECT_EQ(session->selectedIndex(), 2);
    session->beginSearch();
    EXPECT_FALSE(session->selectApplicationKeyTarget("org.terminal"));
}

TEST_F(SwitchSessionNavigationTest, SteppingIntoACollapsedGroupAndBackOut) {
    auto session = makeSession({editor1, terminal, editor2, editor3},
                               SessionOptions().collapsed({"org.editor"}));
    ASSERT_EQ(titlesOf(session->targets()), (Strings{"Editor", "shell"}));
    session->setSelectedIndex(0);
    ASSERT_TRUE(session->enterHighlightedScope());
    EXPECT_EQ(session->scope(), SwitchScope::application("org.editor"));
    EXPECT_EQ(titlesOf(session->targets()), (Strings{"one.cpp", "two.cpp", "three.cpp"}));
    EXPECT_EQ(session->railScopeRootGroupKey(), (RootGroupKey{"org.editor", std::nullopt}));
    EXPECT_EQ(session->scopeHistory().size(), 1u);
    EXPECT_FALSE(session->enterHighlightedScope());  // only from the root

    // The group's first window closes while inside: leaving still selects
    // the group's row.
    session->refresh(makeWindowRecords({terminal, editor2, editor3}), std::nullopt, std::nullopt,
                     true);
    session->moveSelection(SwitchDirection::forward);
    ASSERT_TRUE(session->leaveScope());
    EXPECT_TRUE(session->scope().isRoot());
    EXPECT_EQ(targetIdentity(session->targets()[session->selectedIndex()]),
              SwitchTargetIdentity::forWindow(editor2.identity));
    EXPECT_FALSE(session->leaveScope());
}

TEST_F(SwitchSessionNavigationTest, TheRailSeesTheRootListFromInsideAScope) {
    auto session =
        makeSession({editor1, terminal, editor2}, SessionOptions().collapsed({"org.editor"}));
    session->setSelectedIndex(0);
    ASSERT_TRUE(session->enterHighlightedScope());
    session->beginSearch();
    session->setSearchQuery("two");
    EXPECT_EQ(titlesOf(session->targets()), Strings{"two.cpp"});
    EXPECT_EQ(titlesOf(session->rootTargets()), (Strings{"Editor", "shell"}));
}

TEST_F(SwitchSessionNavigationTest, ProfileSplitGroupsEnterTheirProfile) {
    const auto work1 = withProfile(editor1, "Work");
    const auto work2 = withProfile(editor2, "Work");
    auto session =
        makeSession({work1, terminal, work2, editor3},
                    SessionOptions().collapsed({"org.editor"}).profileSplit({"org.editor"}));
    ASSERT_EQ(titlesOf(session->targets()), (Strings{"Editor \u00B7 Work", "shell", "three.cpp"}));
    session->setSelectedIndex(0);
    ASSERT_TRUE(session->enterHighlightedScope());
    EXPECT_EQ(session->scope(), SwitchScope::profile("org.editor", "Work"));
    EXPECT_EQ(titlesOf(session->targets()), (Strings{"one.cpp", "two.cpp"}));
}

TEST_F(SwitchSessionNavigationTest, SteppingIntoAWindowOfTabs) {
    const auto t1 = nestedTab(editor1, 1, "a", 0);
    const auto t2 = nestedTab(editor1, 2, "b", 1);
    auto session = makeSession({editor1, t1, t2, terminal});
    session->setSelectedIndex(0);
    ASSERT_TRUE(session->enterHighlightedScope());
    EXPECT_EQ(session->scope(), SwitchScope::windowScope(editor1.identity));
    EXPECT_EQ(titlesOf(session->targets()), (Strings{"a", "b"}));
    EXPECT_FALSE(session->showsTree());  // one window never shows the tree
    ASSERT_TRUE(session->leaveScope());
    EXPECT_EQ(session->selectedIndex(), 0);

    session->setSelectedIndex(1);  // the terminal has nothing inside
    EXPECT_FALSE(session->enterHighlightedScope());
    EXPECT_TRUE(session->scope().isRoot());
}

TEST_F(SwitchSessionNavigationTest, TheTreeNeedsTwoWindowsAndRealTabs) {
    const auto single1 = nestedTab(editor1, 1, "only", 0);
    const auto single2 = nestedTab(editor2, 2, "alone", 0);
    auto singles = makeSession({editor1, single1, editor2, single2},
                               SessionOptions().collapsed({"org.editor"}));
    singles->setSelectedIndex(0);
    ASSERT_TRUE(singles->enterHighlightedScope());
    EXPECT_FALSE(singles->showsTree());
    EXPECT_TRUE(singles->sections().empty());
    EXPECT_EQ(singles->children(editor1.identity).size(), 1u);

    const auto a = nestedTab(editor1, 1, "a", 0);
    const auto b = nestedTab(editor1, 2, "b", 1);
    auto tree = makeSession({editor1, editor2, a, b}, SessionOptions().collapsed({"org.editor"}));
    tree->setSelectedIndex(0);
    ASSERT_TRUE(tree->enterHighlightedScope());
    ASSERT_TRUE(tree->showsTree());
    EXPECT_EQ(titlesOf(tree->targets()), (Strings{"a", "b", "two.cpp"}));
    ASSERT_EQ(tree->sections().size(), 2u);
    EXPECT_EQ(
        tree->sections()[0],
        (SwitchTargetSection{SwitchTargetSectionKind::windowTabs(editor1.identity, "Window 1"), 0,
                             2, 2, false}));
    EXPECT_EQ(tree->sections()[1].startIndex, 2);
    EXPECT_EQ(tree->sections()[1].totalCount, 1);

    // A filtered tree carries the filter.
    tree->beginSearch();
    tree->setSearchQuery("b");
    EXPECT_EQ(titlesOf(tree->targets()), (Strings{"b"}));
    ASSERT_EQ(tree->sections().size(), 1u);
    EXPECT_EQ(tree->sections()[0].count, 1);
    EXPECT_EQ(tree->sections()[0].totalCount, 2);
    EXPECT_TRUE(tree->sections()[0].isFiltered);

    auto flat = makeSession({editor1, editor2, a, b},
                            SessionOptions().collapsed({"org.editor"}).groupsTabsByWindow([] {
                                return std::optional<bool>(false);
                            }));
    flat->setSelectedIndex(0);
    ASSERT_TRUE(flat->enterHighlightedScope());
    EXPECT_FALSE(flat->groupedScopeSnapshot());
    EXPECT_TRUE(flat->sections().empty());
}

// Children are listed under their parent by child order, those without one
// last and equals as the session lists them, whether the parent is also their
// container, another window of the session, or not in the session at all; the
// same after a refresh, which builds the session's lists anew.
TEST_F(SwitchSessionNavigationTest, ChildrenFollowTheirParentInChildOrder) {
    const WindowIdentity absentParent{60, 99, std::nullopt};
    const auto childOf = [](WindowModel child, const WindowIdentity& parent,
                            std::optional<std::int64_t> order) {
        child.parentIdentity = parent;
        child.childOrder = order;
        return child;
    };
    // Parent and container differ: a workspace's entries hosted in a
    // separate window.
    auto hosted = [&](std::uint32_t number, std::string title, std::optional<std::int64_t> order) {
        auto child = childOf(window(20, number, std::move(title), "Editor", "org.editor"),
                             editor1.identity, order);
        child.containerIdentity = WindowIdentity{20, 98, std::nullopt};
        return child;
    };
    const auto late = hosted(11, "late", std::nullopt);
    const auto second = hosted(12, "second", 2);
    const auto first = hosted(13, "first", 1);
    const auto alsoSecond = hosted(14, "also second", 2);
    const auto orphanB = childOf(window(60, 21, "b", "Chat", "org.chat"), absentParent, 5);
    const auto orphanA = childOf(window(60, 22, "a", "Chat", "org.chat"), absentParent, 4);
    const auto tab2 = nestedTab(editor2, 1, "tab 2", 2);
    const auto tab1 = nestedTab(editor2, 2, "tab 1", 1);
    const std::vector<WindowModel> windows{late,    editor2, second, orphanB, tab2,
                                           editor1, first,   tab1,   alsoSecond, orphanA};

    const auto titles = [](const std::vector<WindowRecord>& records) {
        return titlesOf(std::vector<SwitchTarget>(records.begin(), records.end()));
    };
    const auto expectChildren = [&](const SwitchSession& session) {
        EXPECT_EQ(titles(session.children(editor1.identity)),
                  (Strings{"first", "second", "also second", "late"}));
        EXPECT_EQ(titles(session.children(absentParent)), (Strings{"a", "b"}));
        EXPECT_EQ(titles(session.children(editor2.identity)), (Strings{"tab 1", "tab 2"}));
        EXPECT_TRUE(session.children(terminal.identity).empty());
    };
    auto session = makeSession(windows);
    ASSERT_TRUE(session);
    expectChildren(*session);
    session->refresh(makeWindowRecords(windows), std::nullopt, std::nullopt, false);
    expectChildren(*session);
}

TEST_F(SwitchSessionNavigationTest, ChangingTheGroupingKeepsTheRow) {
    auto session =
        makeSession({editor1, terminal, editor2}, SessionOptions().collapsed({"org.editor"}));
    session->setSelectedIndex(0);
    ASSERT_TRUE(session->enterHighlightedScope());
    session->setSelectedIndex(1);  // two.cpp
    session->updateGrouping({}, {});
    EXPECT_TRUE(session->scope().isRoot());
    EXPECT_TRUE(session->scopeHistory().empty());
    EXPECT_EQ(titlesOf(session->targets()), (Strings{"one.cpp", "shell", "two.cpp"}));
    EXPECT_EQ(session->selectedIndex(), 2);

    // Collapsing the highlighted application selects its group row.
    session->updateGrouping({"org.editor"}, {});
    EXPECT_EQ(titlesOf(session->targets()), (Strings{"Editor", "shell"}));
    EXPECT_EQ(session->selectedIndex(), 0);
}

TEST_F(SwitchSessionNavigationTest, FreshestRecordOfTheHighlightedWindow) {
    const auto tab = nestedTab(editor1, 1, "a", 0);
    auto session = makeSession({editor1, tab, terminal});
    WindowModel stale = terminal;
    stale.title = "old";
    EXPECT_EQ(session->currentWindow(stale)->title, "shell");
    EXPECT_FALSE(session->currentWindow(window(99, 99, "x", "X", "x")));
    SwitchSessionTestApi::replaceTarget(*session, 1, std::make_shared<const WindowModel>(stale));
    session->setSelectedIndex(1);
    EXPECT_EQ(std::get<WindowRecord>(*session->resolvedHighlightedTarget())->title, "shell");
}

}  // namespace
}  // namespace vorsett
