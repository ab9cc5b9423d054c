#include <gtest/gtest.h>

#include "switching/SessionWindows.h"
#include "switching/SwitchSession.h"

namespace vorsett {
namespace {

using namespace vorsett::test;
using Strings = std::vector<std::string>;

class SwitchSessionSearchTest : public ::testing::Test {
  protected:
    SessionEnvironment environment;

    WindowModel editor1 = window(20, 1, "notes.md", "Editor", "org.editor");
    WindowModel terminal = window(30, 2, "editor config", "Terminal", "org.terminal");
    WindowModel editor2 = window(20, 3, "main.cpp", "Editor", "org.editor");
    WindowModel editor3 = window(20, 4, "notes.txt", "Editor", "org.editor");
};

TEST_F(SwitchSessionSearchTest, BeginningASearchTakesTheScopesDomain) {
    auto session =
        makeSession({editor1, terminal, editor2}, SessionOptions().collapsed({"org.editor"}));
    session->selectedIndex = 1;
    session->beginSearch();
    EXPECT_EQ(session->searchDomain, SearchDomain::global());
    EXPECT_EQ(session->selectedIndex, 1);
    EXPECT_EQ(session->browsingSnapshotBeforeSearch->selectedIdentity,
              SwitchTargetIdentity::forWindow(terminal.identity));

    auto scoped =
        makeSession({editor1, terminal, editor2}, SessionOptions().collapsed({"org.editor"}));
    scoped->selectedIndex = 0;
    ASSERT_TRUE(scoped->enterHighlightedScope());
    scoped->beginSearch();
    EXPECT_EQ(scoped->searchDomain, SearchDomain::application("org.editor"));
    // A second call keeps the first snapshot and domain.
    const auto snapshot = scoped->browsingSnapshotBeforeSearch;
    scoped->searchApplications = {runningApplication("X", 1, "x")};
    scoped->beginSearch();
    EXPECT_EQ(scoped->searchDomain, SearchDomain::application("org.editor"));
    EXPECT_EQ(scoped->browsingSnapshotBeforeSearch->scope, snapshot->scope);
    EXPECT_TRUE(scoped->searchApplications.empty());
}

TEST_F(SwitchSessionSearchTest, GlobalQueriesRankWindowsAndCacheByQuery) {
    auto session = makeSession({editor1, terminal, editor2, editor3});
    session->beginSearch();
    session->setSearchQuery("notes");
    EXPECT_EQ(titlesOf(session->targets), (Strings{"notes.md", "notes.txt"}));
    // Found by the application name alone, after the title matches.
    session->setSearchQuery("editor");
    EXPECT_EQ(titlesOf(session->targets),
              (Strings{"editor config", "notes.md", "main.cpp", "notes.txt"}));
    const int computed = session->globalSearchMatchCount;
    session->setSearchQuery("editor ");
    EXPECT_EQ(session->globalSearchMatchCount, computed);
    // Spaces only: the browse list, back in the scope's domain.
    session->setSearchQuery("   ");
    EXPECT_EQ(titlesOf(session->targets).size(), 4u);
    EXPECT_EQ(session->searchDomain, SearchDomain::global());
}

TEST_F(SwitchSessionSearchTest, ScopedQueriesFilterTheScopeInItsOwnOrder) {
    auto session = makeSession({editor1, terminal, editor2, editor3},
                               SessionOptions().collapsed({"org.editor"}));
    session->selectedIndex = 0;
    ASSERT_TRUE(session->enterHighlightedScope());
    session->beginSearch();
    session->setSearchQuery("no");
    EXPECT_EQ(titlesOf(session->targets), (Strings{"notes.md", "notes.txt"}));
    // In an application domain the application's name is not searched.
    session->setSearchQuery("editor");
    EXPECT_TRUE(session->targets.empty());
    session->setSearchQuery("");
    EXPECT_EQ(session->searchDomain, SearchDomain::application("org.editor"));
    EXPECT_EQ(titlesOf(session->targets).size(), 3u);
}

TEST_F(SwitchSessionSearchTest, TabsAndTheirWindows) {
    auto host = window(10, 5, "Inbox", "Browser", "org.browser");
    auto front = nestedTab(host, 1, "Inbox", 0, true);
    auto other = nestedTab(host, 2, "Calendar", 1);
    auto renamed = window(10, 6, "Reading list", "Browser", "org.browser");
    auto frontOfRenamed = nestedTab(renamed, 3, "Inbox archive", 0, true);
    auto session = makeSession({host, front, other, renamed, frontOfRenamed, editor1});
    session->beginSearch();
    // The window whose front tab has its title is listed once, as the tab.
    session->setSearchQuery("inbox");
    EXPECT_EQ(titlesOf(session->targets), (Strings{"Inbox", "Inbox archive"}));
    EXPECT_EQ(std::get<WindowModel>(session->targets[0]).identity, front.identity);
    // The container's title equals a tab's title, so it makes no other tab match.
    session->setSearchQuery("calendar inbox");
    EXPECT_TRUE(session->targets.empty());
    // A container title of its own does.
    session->setSearchQuery("reading inbox");
    EXPECT_EQ(titlesOf(session->targets), (Strings{"Inbox archive"}));

    // In a window domain a tab is found by its own title only.
    auto scoped = makeSession({host, front, other, editor1});
    scoped->selectedIndex = 0;
    ASSERT_TRUE(scoped->enterHighlightedScope());
    scoped->beginSearch();
    scoped->setSearchQuery("browser");
    EXPECT_TRUE(scoped->targets.empty());
    scoped->setSearchQuery("cal");
    EXPECT_EQ(titlesOf(scoped->targets), Strings{"Calendar"});
}

TEST_F(SwitchSessionSearchTest, WideningLeavesTheScopeForEverything) {
    auto session =
        makeSession({editor1, terminal, editor2}, SessionOptions().collapsed({"org.editor"}));
    EXPECT_FALSE(session->widenSearchDomain());  // not searching
    session->selectedIndex = 0;
    ASSERT_TRUE(session->enterHighlightedScope());
    session->beginSearch();
    session->setSearchQuery("main");
    ASSERT_TRUE(session->widenSearchDomain());
    EXPECT_EQ(session->searchDomain, SearchDomain::global());
    EXPECT_TRUE(session->scope.isRoot());
    EXPECT_TRUE(session->scopeHistory.empty());
    EXPECT_EQ(targetIdentity(session->targets[session->selectedIndex]),
              SwitchTargetIdentity::forWindow(editor2.identity));
    // Cleared, the selection goes to the row that stands for it at the root.
    session->setSearchQuery("");
    EXPECT_EQ(titlesOf(session->targets), (Strings{"Editor", "editor config"}));
    EXPECT_EQ(session->selectedIndex, 0);
    EXPECT_FALSE(session->widenSearchDomain());  // already global
}

TEST_F(SwitchSessionSearchTest, ApplicationResultsOnlyForAGlobalQuery) {
    auto session = makeSession({editor1, terminal});
    const std::vector<InstalledApplication> found = {
        runningApplication("Editor", 0, "org.editor"),  // has windows
        runningApplication("Notebook", 0, "org.notebook")};
    session->beginSearch();
    EXPECT_FALSE(session->setSearchApplications(found));  // empty query
    session->setSearchQuery("no");
    EXPECT_FALSE(session->setSearchApplications({found[0]}));  // nothing kept, nothing shown
    ASSERT_TRUE(session->setSearchApplications(found));
    EXPECT_EQ(titlesOf(session->targets), (Strings{"notes.md", "[Notebook]"}));
    // A new query drops them until the catalog answers again.
    session->setSearchQuery("not");
    EXPECT_EQ(titlesOf(session->targets), Strings{"notes.md"});

    auto scoped =
        makeSession({editor1, editor2, terminal}, SessionOptions().collapsed({"org.editor"}));
    scoped->selectedIndex = 0;
    ASSERT_TRUE(scoped->enterHighlightedScope());
    scoped->beginSearch();
    scoped->setSearchQuery("no");
    EXPECT_FALSE(scoped->setSearchApplications(found));
}

}  // namespace
}  // namespace vorsett
