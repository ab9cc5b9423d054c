#include <gtest/gtest.h>
#include <algorithm>

#include "support/SessionWindows.h"
#include "switching/SwitchSession.h"
#include "switching/SwitchSessionTestApi.h"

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
    session->setSelectedIndex(1);
    session->beginSearch();
    EXPECT_EQ(session->searchDomain(), SearchDomain::global());
    EXPECT_EQ(session->selectedIndex(), 1);
    EXPECT_EQ(session->browsingSnapshotBeforeSearch()->selectedIdentity,
              SwitchTargetIdentity::forWindow(terminal.identity));

    auto scoped =
        makeSession({editor1, terminal, editor2}, SessionOptions().collapsed({"org.editor"}));
    scoped->setSelectedIndex(0);
    ASSERT_TRUE(scoped->enterHighlightedScope());
    scoped->beginSearch();
    EXPECT_EQ(scoped->searchDomain(), SearchDomain::application("org.editor"));
    // A second call keeps the first snapshot and domain.
    const auto snapshot = scoped->browsingSnapshotBeforeSearch();
    SwitchSessionTestApi::setSearchApplications(*scoped, {runningApplication("X", 1, "x")});
    scoped->beginSearch();
    EXPECT_EQ(scoped->searchDomain(), SearchDomain::application("org.editor"));
    EXPECT_EQ(scoped->browsingSnapshotBeforeSearch()->scope, snapshot->scope);
    EXPECT_TRUE(scoped->searchApplications().empty());
}

TEST_F(SwitchSessionSearchTest, GlobalQueriesRankWindowsAndCacheByQuery) {
    auto session = makeSession({editor1, terminal, editor2, editor3});
    session->beginSearch();
    session->setSearchQuery("notes");
    EXPECT_EQ(titlesOf(session->targets()), (Strings{"notes.md", "notes.txt"}));
    // Found by the application name alone, after the title matches.
    session->setSearchQuery("editor");
    EXPECT_EQ(titlesOf(session->targets()),
              (Strings{"editor config", "notes.md", "main.cpp", "notes.txt"}));
    const int computed = session->globalSearchMatchCount();
    session->setSearchQuery("editor ");
    EXPECT_EQ(session->globalSearchMatchCount(), computed);
    // Spaces only: the browse list, back in the scope's domain.
    session->setSearchQuery("   ");
    EXPECT_EQ(titlesOf(session->targets()).size(), 4u);
    EXPECT_EQ(session->searchDomain(), SearchDomain::global());
}

TEST_F(SwitchSessionSearchTest, ScopedQueriesFilterTheScopeInItsOwnOrder) {
    auto session = makeSession({editor1, terminal, editor2, editor3},
                               SessionOptions().collapsed({"org.editor"}));
    session->setSelectedIndex(0);
    ASSERT_TRUE(session->enterHighlightedScope());
    session->beginSearch();
    session->setSearchQuery("no");
    EXPECT_EQ(titlesOf(session->targets()), (Strings{"notes.md", "notes.txt"}));
    // In an application domain the application's name is not searched.
    session->setSearchQuery("editor");
    EXPECT_TRUE(session->targets().empty());
    session->setSearchQuery("");
    EXPECT_EQ(session->searchDomain(), SearchDomain::application("org.editor"));
    EXPECT_EQ(titlesOf(session->targets()).size(), 3u);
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
    ASSERT_EQ(titlesOf(session->targets()), (Strings{"Inbox", "Inbox archive"}));
    EXPECT_EQ(std::get<WindowRecord>(session->targets()[0])->identity, front.identity);
    // The container's title equals a tab's title, so it makes no other tab match.
    session->setSearchQuery("calendar inbox");
    EXPECT_TRUE(session->targets().empty());
    // A container title of its own does.
    session->setSearchQuery("reading inbox");
    EXPECT_EQ(titlesOf(session->targets()), (Strings{"Inbox archive"}));

    // In a window domain a tab is found by its own title only.
    auto scoped = makeSession({host, front, other, editor1});
    scoped->setSelectedIndex(0);
    ASSERT_TRUE(scoped->enterHighlightedScope());
    scoped->beginSearch();
    scoped->setSearchQuery("browser");
    EXPECT_TRUE(scoped->targets().empty());
    scoped->setSearchQuery("cal");
    EXPECT_EQ(titlesOf(scoped->targets()), Strings{"Calendar"});
}

TEST_F(SwitchSessionSearchTest, WideningLeavesTheScopeForEverything) {
    auto session =
        makeSession({editor1, terminal, editor2}, SessionOptions().collapsed({"org.editor"}));
    EXPECT_FALSE(session->widenSearchDomain());  // not searching
    session->setSelectedIndex(0);
    ASSERT_TRUE(session->enterHighlightedScope());
    session->beginSearch();
    session->setSearchQuery("main");
    ASSERT_TRUE(session->widenSearchDomain());
    EXPECT_EQ(session->searchDomain(), SearchDomain::global());
    EXPECT_TRUE(session->scope().isRoot());
    EXPECT_TRUE(session->scopeHistory().empty());
    ASSERT_LT(static_cast<std::size_t>(session->selectedIndex()), session->targets().size());
    EXPECT_EQ(targetIdentity(session->targets()[session->selectedIndex()]),
              SwitchTargetIdentity::forWindow(editor2.identity));
    // Cleared, the selection goes to the row that stands for it at the root.
    session->setSearchQuery("");
    EXPECT_EQ(titlesOf(session->targets()), (Strings{"Editor", "editor config"}));
    EXPECT_EQ(session->selectedIndex(), 0);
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
    EXPECT_EQ(titlesOf(session->targets()), (Strings{"notes.md", "[Notebook]"}));
    // A new query drops them until the catalog answers again.
    session->setSearchQuery("not");
    EXPECT_EQ(titlesOf(session->targets()), Strings{"notes.md"});

    auto scoped =
        makeSession({editor1, editor2, terminal}, SessionOptions().collapsed({"org.editor"}));
    scoped->setSelectedIndex(0);
    ASSERT_TRUE(scoped->enterHighlightedScope());
    scoped->beginSearch();
    scoped->setSearchQuery("no");
    EXPECT_FALSE(scoped->setSearchApplications(found));
}

// Typing narrows the previous results; whatever the path, each keystroke
// shows what a session searching that query afresh shows: the same rows in
// the same order and the same sections, in the global domain and inside an
// application.
TEST_F(SwitchSessionSearchTest, TypingShowsWhatAFreshSearchShows) {
    const std::vector<std::string> words = {"Résumé", "notes", "no", "ñoño",     "Ｎｏｔｅ",
                                            "main",   "mail",  "re", "résumé-2", "東京"};
    std::vector<WindowModel> windows;
    for (std::uint32_t i = 0; i < 48; ++i) {
        const std::string application = i % 3 == 0 ? "Notes" : i % 3 == 1 ? "Mail" : "Editor";
        WindowModel host = window(100 + static_cast<std::int32_t>(i % 3), i + 1,
                                  words[i % words.size()] + " " + words[(i * 7) % words.size()],
                                  application, "org." + application);
        if (i % 5 == 0) {
            host = withState(host, WindowState(WindowState::minimizedBit));
        }
        windows.push_back(host);
        if (i % 4 == 0) {
            windows.push_back(nestedTab(host, i * 10 + 1, words[(i + 3) % words.size()], 0, true));
            windows.push_back(nestedTab(host, i * 10 + 2, host.title, 1));
        }
    }
    const auto rowsOf = [](const SwitchSession& session) {
        std::vector<SwitchTargetIdentity> rows;
        for (const auto& target : session.targets()) {
            rows.push_back(targetIdentity(target));
        }
        return rows;
    };
    const std::vector<std::string> typed = {"résumé no", "no mail", "ma re", "ｎｏ 東"};
    for (const bool grouped : {false, true}) {
        for (const bool scoped : {false, true}) {
            const auto options = SessionOptions().groupsNonVisibleTargets(grouped).collapsed(
                scoped ? std::set<std::string>{"org.Notes"} : std::set<std::string>{});
            auto session = makeSession(windows, options);
            if (scoped) {
                const auto notes = std::find_if(
                    session->targets().begin(), session->targets().end(), [](const auto& t) {
                        return targetBundleIdentifier(t) == std::optional<std::string>("org.Notes");
                    });
                session->setSelectedIndex(static_cast<int>(notes - session->targets().begin()));
                ASSERT_TRUE(session->enterHighlightedScope());
            }
            session->beginSearch();
            for (const auto& text : typed) {
                // Character by character, then back to nothing.
                std::string query;
                for (std::size_t i = 0; i < text.size(); ++i) {
                    query += text[i];
                    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80 ||
                        (i + 1 < text.size() &&
                         (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80)) {
                        continue;  // not at the end of a character yet
                    }
                    session->setSearchQuery(query);
                    auto fresh = makeSession(windows, options);
                    if (scoped) {
                        const auto notes = std::find_if(
                            fresh->targets().begin(), fresh->targets().end(), [](const auto& t) {
                                return targetBundleIdentifier(t) ==
                                       std::optional<std::string>("org.Notes");
                            });
                        fresh->setSelectedIndex(static_cast<int>(notes - fresh->targets().begin()));
                        ASSERT_TRUE(fresh->enterHighlightedScope());
                    }
                    fresh->beginSearch();
                    fresh->setSearchQuery(query);
                    ASSERT_EQ(rowsOf(*session), rowsOf(*fresh)) << "query \"" << query << "\"";
                    ASSERT_EQ(session->sections(), fresh->sections()) << query;
                }
                // A changed last character does not extend the query.
                query.back() = 'x';
                session->setSearchQuery(query);
                auto fresh = makeSession(windows, options);
                if (!scoped) {
                    fresh->beginSearch();
                    fresh->setSearchQuery(query);
                    ASSERT_EQ(rowsOf(*session), rowsOf(*fresh)) << query;
                }
                session->setSearchQuery("");
            }
        }
    }
}

}  // namespace
}  // namespace vorsett
