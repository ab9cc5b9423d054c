#include <algorithm>

#include <gtest/gtest.h>

#include "support/SessionWindows.h"
#include "switching/SwitchSession.h"
#include "switching/SwitchSessionTestApi.h"

namespace vorsett {
namespace {

using namespace vorsett::test;
using Strings = std::vector<std::string>;

class SwitchSessionRefreshTest : public ::testing::Test {
  protected:
    SessionEnvironment environment;

    WindowModel a = window(20, 1, "a", "Editor", "org.editor");
    WindowModel b = window(30, 2, "b", "Terminal", "org.terminal");
    WindowModel c = window(40, 3, "c", "Viewer", "org.viewer");
    WindowModel d = window(50, 4, "d", "Notes", "org.notes");
};

TEST_F(SwitchSessionRefreshTest, TheSelectionStaysOrMovesToTheNextSurvivor) {
    auto session = makeSession({a, b, c, d});
    session->setSelectedIndex(1);
    WindowModel renamed = b;
    renamed.title = "b renamed";
    EXPECT_FALSE(
        session->refresh(makeWindowRecords({a, renamed, c, d}), std::nullopt, std::nullopt, true));
    EXPECT_EQ(session->selectedIndex(), 1);
    EXPECT_EQ(titlesOf(session->targets())[1], "b renamed");

    // The selected window closes: the next row after it survives.
    EXPECT_TRUE(session->refresh(makeWindowRecords({a, c, d}), std::nullopt, std::nullopt, true));
    EXPECT_EQ(titlesOf(session->targets())[session->selectedIndex()], "c");

    // No later row survives: back to the top of the old order.
    session->setSelectedIndex(2);  // d
    EXPECT_TRUE(session->refresh(makeWindowRecords({a, c}), std::nullopt, std::nullopt, true));
    EXPECT_EQ(titlesOf(session->targets())[session->selectedIndex()], "a");

    // Nothing selected.
    SwitchSessionTestApi::clearRows(*session);
    EXPECT_FALSE(session->refresh(makeWindowRecords({a}), std::nullopt, std::nullopt, true));
}

TEST_F(SwitchSessionRefreshTest, NewWindowsJoinAtTheEndOrTakeTheirPlace) {
    auto kept = makeSession({a, b});
    kept->refresh(makeWindowRecords({c, a, b}), std::nullopt, std::nullopt, true);
    EXPECT_EQ(titlesOf(kept->targets()), (Strings{"a", "b", "c"}));
    auto reordered = makeSession({a, b});
    reordered->refresh(makeWindowRecords({c, a, b}), std::nullopt, std::nullopt, false);
    EXPECT_EQ(titlesOf(reordered->targets()), (Strings{"c", "a", "b"}));
}

TEST_F(SwitchSessionRefreshTest, HoverAndApplicationListsSurvive) {
    const auto notes = runningApplication("Notes", 50, "org.notes");
    auto session = makeSession({a, b, c}, SessionOptions().running({notes}));
    session->setHoveredIndex(2);
    session->refresh(makeWindowRecords({a, b, c}), std::nullopt, std::nullopt, true);
    EXPECT_EQ(session->runningApplications().size(), 1u);
    EXPECT_EQ(session->hoveredIndex(), 2);
    session->refresh(makeWindowRecords({a, c}), std::vector<InstalledApplication>{}, std::nullopt,
                     true);
    EXPECT_TRUE(session->runningApplications().empty());
    EXPECT_EQ(session->hoveredIndex(), 1);
    session->setHoveredIndex(0);
    session->refresh(makeWindowRecords({c}), std::nullopt, std::nullopt, true);
    EXPECT_FALSE(session->hoveredIndex());
}

TEST_F(SwitchSessionRefreshTest, ASelectedGroupStaysSelectedWhenItsFirstWindowCloses) {
    const auto a2 = window(20, 5, "a2", "Editor", "org.editor");
    const auto a3 = window(20, 6, "a3", "Editor", "org.editor");
    auto session = makeSession({b, a, a2, a3}, SessionOptions().collapsed({"org.editor"}));
    session->setSelectedIndex(1);
    ASSERT_EQ(titlesOf(session->targets()), (Strings{"b", "Editor"}));
    EXPECT_FALSE(
        session->refresh(makeWindowRecords({b, a2, a3}), std::nullopt, std::nullopt, true));
    EXPECT_EQ(session->selectedIndex(), 1);
    EXPECT_EQ(targetIdentity(session->targets()[1]), SwitchTargetIdentity::forWindow(a2.identity));
}

// Rows are found again by identity whether they show a window of the list (a
// plain window, the host of native tabs) or a record made for the row (a
// collapsed group, the host of tabs whose own window is not listed).
TEST_F(SwitchSessionRefreshTest, EveryKindOfRowKeepsTheSelectionWhenTheOrderChanges) {
    auto host = window(30, 10, "shell", "Terminal", "org.terminal");
    host.containerIdentity = host.identity;
    host.childOrder = 0;
    const auto secondShell = nativeTab(host, 11, "second shell", 1);
    auto unlisted = window(60, 20, "unlisted host", "Chat", "org.chat");
    auto entryA = nativeTab(unlisted, 21, "entry a", 0);
    auto entryB = nativeTab(unlisted, 22, "entry b", 1);
    entryA.containerTitle = entryB.containerTitle = "chat window";
    const auto a2 = window(20, 5, "a2", "Editor", "org.editor");
    std::vector<WindowModel> windows{a, host, entryA, d, secondShell, a2, entryB};
    const auto options = SessionOptions().collapsed({"org.editor"});
    ASSERT_EQ(titlesOf(makeSession(windows, options)->targets()),
              (Strings{"Editor", "shell", "chat window", "d"}));

    for (const std::string title : {"Editor", "shell", "chat window", "d"}) {
        SCOPED_TRACE(title);
        auto session = makeSession(windows, options);
        const auto titles = titlesOf(session->targets());
        session->setSelectedIndex(static_cast<int>(
            std::find(titles.begin(), titles.end(), title) - titles.begin()));
        const auto selected = targetIdentity(session->targets()[session->selectedIndex()]);
        std::vector<WindowModel> reversed(windows.rbegin(), windows.rend());
        EXPECT_FALSE(
            session->refresh(makeWindowRecords(reversed), std::nullopt, std::nullopt, false));
        ASSERT_LT(static_cast<std::size_t>(session->selectedIndex()), session->targets().size());
        EXPECT_EQ(titlesOf(session->targets())[session->selectedIndex()], title);
        if (title != "Editor") {  // a group's row is its first window, which changed
            EXPECT_EQ(targetIdentity(session->targets()[session->selectedIndex()]), selected);
        }
    }
}

TEST_F(SwitchSessionRefreshTest, VanishedScopesAndDomainsAreLeft) {
    const auto tab1 = nestedTab(a, 1, "t1", 0);
    const auto tab2 = nestedTab(a, 2, "t2", 1);
    auto session = makeSession({a, tab1, tab2, b});
    session->setSelectedIndex(0);
    ASSERT_TRUE(session->enterHighlightedScope());
    session->refresh(makeWindowRecords({b}), std::nullopt, std::nullopt, true);
    EXPECT_TRUE(session->scope().isRoot());
    EXPECT_TRUE(session->scopeHistory().empty());

    const auto a2 = window(20, 5, "a2", "Editor", "org.editor");
    auto searching = makeSession({a, a2, b}, SessionOptions().collapsed({"org.editor"}));
    searching->setSelectedIndex(0);
    ASSERT_TRUE(searching->enterHighlightedScope());
    searching->beginSearch();
    searching->setSearchQuery("a");
    searching->refresh(makeWindowRecords({b}), std::nullopt, std::nullopt, true);
    EXPECT_EQ(searching->searchDomain(), SearchDomain::global());
    EXPECT_TRUE(searching->scope().isRoot());
    EXPECT_TRUE(searching->scopeHistory().empty());
    EXPECT_EQ(searching->searchQuery(), "a");
    EXPECT_FALSE(searching->browsingSnapshotBeforeSearch()->selectedIdentity);
    EXPECT_TRUE(SwitchSessionTestApi::hasGlobalSearchIndex(*searching));
}

// A window that loses every tab is still a window: its scope would list
// nothing, so the user is put back on that window in the list above.
TEST_F(SwitchSessionRefreshTest, AWindowScopeWhoseTabsAllCloseReturnsToItsWindow) {
    const auto tab1 = nestedTab(a, 1, "t1", 0);
    const auto tab2 = nestedTab(a, 2, "t2", 1);
    auto session = makeSession({b, a, tab1, tab2, c});
    session->setSelectedIndex(1);
    ASSERT_EQ(titlesOf(session->targets())[1], "a");
    ASSERT_TRUE(session->enterHighlightedScope());
    session->moveSelection(SwitchDirection::forward);
    ASSERT_EQ(titlesOf(session->targets()), (Strings{"t1", "t2"}));

    // One tab closing leaves the scope as it is.
    EXPECT_TRUE(
        session->refresh(makeWindowRecords({b, a, tab1, c}), std::nullopt, std::nullopt, true));
    EXPECT_EQ(session->scope(), SwitchScope::windowScope(a.identity));
    EXPECT_EQ(titlesOf(session->targets()), (Strings{"t1"}));

    EXPECT_TRUE(session->refresh(makeWindowRecords({b, a, c}), std::nullopt, std::nullopt, true));
    EXPECT_TRUE(session->scope().isRoot());
    EXPECT_TRUE(session->scopeHistory().empty());
    EXPECT_EQ(titlesOf(session->targets()), (Strings{"b", "a", "c"}));
    EXPECT_EQ(titlesOf(session->targets())[session->selectedIndex()], "a");
}

TEST_F(SwitchSessionRefreshTest, TheTreeKeepsItsGroupsInOrder) {
    const auto a2 = window(20, 5, "a2", "Editor", "org.editor");
    const auto x1 = nestedTab(a, 1, "x1", 0);
    const auto x2 = nestedTab(a, 2, "x2", 1);
    const auto y1 = nestedTab(a2, 3, "y1", 0);
    const auto y2 = nestedTab(a2, 4, "y2", 1);
    auto session =
        makeSession({a, x1, x2, a2, y1, y2, b}, SessionOptions().collapsed({"org.editor"}));
    session->setSelectedIndex(0);
    ASSERT_TRUE(session->enterHighlightedScope());
    ASSERT_TRUE(session->showsTree());
    EXPECT_EQ(titlesOf(session->targets()), (Strings{"x1", "x2", "y1", "y2"}));

    // a loses x1; a new tab x3 comes first in its window; a2 closes; a new
    // window a3 with one tab opens.
    auto x3 = nestedTab(a, 9, "x3", -1);
    const auto a3 = window(20, 7, "a3", "Editor", "org.editor");
    const auto z1 = nestedTab(a3, 5, "z1", 0);
    session->refresh(makeWindowRecords({a3, z1, x3, a, x2, b}), std::nullopt, std::nullopt, true);
    ASSERT_TRUE(session->groupedScopeSnapshot());
    const auto& groups = session->groupedScopeSnapshot()->groups;
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].identity, a.identity);
    EXPECT_EQ(groups[0].targets, (std::vector<WindowIdentity>{x2.identity, x3.identity}));
    EXPECT_EQ(groups[1].identity, a3.identity);
    EXPECT_TRUE(session->showsTree());
    EXPECT_EQ(titlesOf(session->targets()), (Strings{"x2", "x3", "z1"}));
}

}  // namespace
}  // namespace vorsett
