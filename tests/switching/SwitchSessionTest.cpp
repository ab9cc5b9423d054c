#include "switching/SwitchSession.h"

#include <gtest/gtest.h>

#include "platform/Log.h"
#include "support/SessionWindows.h"
#include "switching/SwitchSessionTestApi.h"

namespace vorsett {
namespace {

using namespace vorsett::test;
using Strings = std::vector<std::string>;

class SwitchSessionTest : public ::testing::Test {
  protected:
    SessionEnvironment environment;

    // A browser with two physical windows: one with three nested tabs, one
    // plain; an editor; a terminal; a script without a bundle identifier.
    WindowModel browser1 = window(10, 1, "Browser one", "Browser", "org.browser");
    WindowModel browser2 = window(10, 2, "Browser two", "Browser", "org.browser");
    WindowModel editor = window(20, 3, "main.cpp", "Editor", "org.editor");
    WindowModel terminal = window(30, 4, "shell", "Terminal", "org.terminal");
    WindowModel script = window(40, 5, "plot", "Plot", std::nullopt);
};

TEST_F(SwitchSessionTest, MadeOnlyWithWindowsOrApplications) {
    EXPECT_FALSE(makeSession({}));
    auto session = makeSession(
        {}, SessionOptions().running(std::vector{runningApplication("Notes", 50, "org.notes")}));
    ASSERT_TRUE(session);
    EXPECT_EQ(titlesOf(session->targets()), Strings{"[Notes]"});
    EXPECT_EQ(session->selectedIndex(), 0);
}

TEST_F(SwitchSessionTest, RepeatedIdentitiesKeepTheFirstRecord) {
    WindowModel again = editor;
    again.title = "other.cpp";
    auto session = makeSession({editor, terminal, again});
    ASSERT_TRUE(session);
    EXPECT_EQ(titlesOf(session->targets()), (Strings{"main.cpp", "shell"}));
    EXPECT_EQ(SwitchSessionTestApi::detailTargetOrder(*session).size(), 2u);
    EXPECT_EQ((*SwitchSessionTestApi::indexes(*session).window(editor.identity))->title,
              "main.cpp");
}

TEST_F(SwitchSessionTest, WindowlessApplicationsStandWhereTheyWereLastUsed) {
    const auto notes = runningApplication("Notes", 50, "org.notes");
    const auto music = runningApplication("Music", 51, "org.music");
    const auto mail = runningApplication("Mail", 52, "org.mail");
    auto pidless = runningApplication("Pidless", 0, "org.pidless");
    pidless.processIdentifier.reset();
    struct Case {
        const char* why;
        std::vector<ApplicationRecency> recency;
        Strings expected;
    };
    const std::vector<Case> cases = {
        {"before the window used just before it",
         {{50, terminal.identity}},
         {"main.cpp", "[Notes]", "shell", "plot", "[Music]", "[Mail]", "[Pidless]"}},
        {"an unknown older window puts it after every window",
         {{50, WindowIdentity{99, 99, std::nullopt}}},
         {"main.cpp", "shell", "plot", "[Notes]", "[Music]", "[Mail]", "[Pidless]"}},
        {"equal ranks keep the recency order",
         {{52, terminal.identity}, {50, terminal.identity}},
         {"main.cpp", "[Mail]", "[Notes]", "shell", "plot", "[Music]", "[Pidless]"}},
    };
    for (const auto& c : cases) {
        auto session = makeSession(
            {editor, terminal, script},
            SessionOptions().running(std::vector{notes, music, mail, pidless}).recency(c.recency));
        ASSERT_TRUE(session);
        EXPECT_EQ(titlesOf(session->targets()), c.expected) << c.why;
        EXPECT_TRUE(session->sections().empty()) << c.why;
        EXPECT_EQ(titlesOf(session->rootTargets()), c.expected) << c.why;
    }
}

TEST_F(SwitchSessionTest, NonVisibleTargetsFollowInOneSection) {
    const auto notes = runningApplication("Notes", 50, "org.notes");
    auto session =
        makeSession({withState(editor, WindowState::minimized()), terminal},
                    SessionOptions().running(std::vector{notes}).groupsNonVisibleTargets(true));
    ASSERT_TRUE(session);
    EXPECT_EQ(titlesOf(session->targets()), (Strings{"shell", "main.cpp", "[Notes]"}));
    ASSERT_EQ(session->sections().size(), 1u);
    EXPECT_EQ(session->sections()[0],
              (SwitchTargetSection{SwitchTargetSectionKind::noVisibleWindow(), 1, 2, std::nullopt,
                                   false}));

    auto plain = makeSession({editor, terminal}, SessionOptions().groupsNonVisibleTargets(true));
    EXPECT_TRUE(plain->sections().empty());

    // Searching without a query cuts the two kinds apart.
    session->beginSearch();
    EXPECT_EQ(session->sections(),
              (std::vector<SwitchTargetSection>{
                  {SwitchTargetSectionKind::hiddenOrMinimized(), 1, 1, std::nullopt, false},
                  {SwitchTargetSectionKind::applications(), 2, 1, std::nullopt, false}}));
}

TEST_F(SwitchSessionTest, HiddenMatchesOfAGlobalSearchAreCutAsOneRun) {
    // Ranked by the query, the minimized window "report draft" falls between
    // the two visible matches; the hidden-or-minimized section must still
    // cover hidden rows only.
    const auto report = window(20, 6, "report", "Editor", "org.editor");
    const auto draft =
        withState(window(20, 7, "report draft", "Editor", "org.editor"), WindowState::minimized());
    const auto reports = window(30, 8, "reports archive", "Terminal", "org.terminal");
    auto session =
        makeSession({report, draft, reports}, SessionOptions().groupsNonVisibleTargets(true));
    ASSERT_TRUE(session);
    session->beginSearch();
    session->setSearchQuery("report");
    EXPECT_EQ(titlesOf(session->targets()), (Strings{"report", "reports archive", "report draft"}));
    ASSERT_EQ(session->sections().size(), 1u);
    EXPECT_EQ(session->sections()[0],
              (SwitchTargetSection{SwitchTargetSectionKind::hiddenOrMinimized(), 2, 1, std::nullopt,
                                   false}));
}

TEST_F(SwitchSessionTest, CollapsedApplicationsBecomeOneRowPerGroup) {
    const auto w1 = withProfile(browser1, "Work");
    const auto w2 = withProfile(window(10, 6, "Work two", "Browser", "org.browser"), "Work");
    const auto n1 = browser2;
    const auto n2 = window(10, 7, "Plain two", "Browser", "org.browser");
    const auto p1 = withProfile(window(10, 8, "Secret", "Browser", "org.browser"), "Private", true);
    const auto p2 =
        withProfile(window(10, 9, "Secret two", "Browser", "org.browser"), "Private", true);
    auto session =
        makeSession({w1, editor, n1, p1, w2, n2, p2},
                    SessionOptions().collapsed({"org.browser"}).profileSplit({"org.browser"}));
    ASSERT_TRUE(session);
    EXPECT_EQ(titlesOf(session->targets()),
              (Strings{"Browser \u00B7 Work", "main.cpp", "Browser", "Browser \u00B7 Private"}));
    const std::string privateKey("\0private", 8);
    EXPECT_EQ(SwitchSessionTestApi::indexes(*session).rootIdentity(
                  RootGroupKey{"org.browser", privateKey}),
              p1.identity);
    EXPECT_EQ(SwitchSessionTestApi::indexes(*session).rootIdentity(RootGroupKey{"org.browser", ""}),
              n1.identity);
    EXPECT_FALSE(SwitchSessionTestApi::indexes(*session).rootIdentity(
        RootGroupKey{"org.browser", "private"}));
    EXPECT_EQ(session->childCountsByIdentity().of(w1.identity), 2);
    EXPECT_EQ(session->groupedCountsByIdentity().at(SwitchTargetIdentity::forWindow(p1.identity)),
              (ApplicationWindowCounts{2, 0}));
}

TEST_F(SwitchSessionTest, CollapsedGroupStateAndUntitledGroups) {
    const auto minimizedOne = withState(browser1, WindowState::minimized());
    auto mixed =
        makeSession({minimizedOne, browser2, editor}, SessionOptions().collapsed({"org.browser"}));
    ASSERT_TRUE(mixed);
    const auto& row = *std::get<WindowRecord>(mixed->targets()[0]);
    EXPECT_EQ(row.collapsedWindowCount, 2);
    EXPECT_TRUE(row.state.isEmpty());
    EXPECT_FALSE(row.collapsedGroupTitle);
    EXPECT_EQ(row.displayTitle(), "Browser");

    auto both = makeSession({minimizedOne, withState(browser2, WindowState::minimized())},
                            SessionOptions().collapsed({"org.browser"}));
    EXPECT_EQ(std::get<WindowRecord>(both->targets()[0])->state, WindowState::minimized());

    auto single = makeSession({browser1, editor}, SessionOptions().collapsed({"org.browser"}));
    EXPECT_EQ(std::get<WindowRecord>(single->targets()[0])->collapsedWindowCount, 1);
    EXPECT_EQ(SwitchSessionTestApi::indexes(*single).rootIdentity(
                  RootGroupKey{"org.browser", std::nullopt}),
              browser1.identity);
}

TEST_F(SwitchSessionTest, TabsAreRowsOrNestedAsTheApplicationPresentsThem) {
    const auto t1 = nestedTab(browser1, 1, "News", 0, true);
    const auto t2 = nestedTab(browser1, 2, "Mail", 1);
    const auto t3 = nestedTab(browser1, 3, "Docs", 2);
    const std::vector<WindowModel> windows = {t2, editor, browser1, t1, t3, browser2};
    const auto presentation = [](EligibleWindowTabPresentation value) {
        return [value](const std::string&) { return value; };
    };
    auto separate = makeSession(
        windows,
        SessionOptions().tabPresentation(presentation(EligibleWindowTabPresentation::separate)));
    EXPECT_EQ(titlesOf(separate->targets()),
              (Strings{"Mail", "main.cpp", "News", "Docs", "Browser two"}));
    auto nested = makeSession(windows, SessionOptions().tabPresentation(
                                           presentation(EligibleWindowTabPresentation::nested)));
    EXPECT_EQ(titlesOf(nested->targets()), (Strings{"Browser one", "main.cpp", "Browser two"}));
    EXPECT_EQ(nested->childCountsByIdentity().of(browser1.identity), 3);
    EXPECT_EQ(nested->applicationCountsByBundleIdentifier().at("org.browser"),
              (ApplicationWindowCounts{2, 3}));
    EXPECT_EQ(nested->childCountsByIdentity().of(browser2.identity), 0);
}

TEST_F(SwitchSessionTest, NativeTabsAndSeparateWindowsInOneContainer) {
    const auto native = nativeTab(browser1, 11, "Second tab", 1);
    auto session = makeSession({browser1, native, editor});
    EXPECT_EQ(session->applicationCountsByBundleIdentifier().at("org.browser"),
              (ApplicationWindowCounts{1, 2}));
    EXPECT_TRUE(session->nativeTabIdentities().contains(native.identity));
    EXPECT_EQ(titlesOf(session->targets()), (Strings{"Browser one", "main.cpp"}));

    auto separate = native;
    separate.countsAsSeparateWindow = true;
    auto split = makeSession({browser1, separate, editor});
    EXPECT_EQ(split->applicationCountsByBundleIdentifier().at("org.browser"),
              (ApplicationWindowCounts{2, 0}));
    EXPECT_TRUE(split->nativeTabIdentities().empty());
    EXPECT_FALSE(SwitchSessionTestApi::indexes(*split).container(browser1.identity)->holdsTabs());
    EXPECT_EQ(titlesOf(split->targets()), (Strings{"Browser one", "Second tab", "main.cpp"}));
}

TEST_F(SwitchSessionTest, WindowsWithoutBundleIdentifierAreKeyedByProcess) {
    auto session = makeSession({script, editor});
    EXPECT_EQ(SwitchSessionTestApi::indexes(*session).containersOf("pid:40").size(), 1u);
    EXPECT_EQ(SwitchSessionTestApi::ordinal(*session, RootGroupKey{"pid:40", std::nullopt},
                                            script.identity),
              1);
    EXPECT_FALSE(session->applicationCountsByBundleIdentifier().contains("pid:40"));
    EXPECT_EQ(session->rootGroupKey(script), (RootGroupKey{"pid:40", std::nullopt}));
}

TEST_F(SwitchSessionTest, InitialSelection) {
    const auto notes = runningApplication("Notes", 50, "org.notes");
    struct Case {
        const char* why;
        std::vector<WindowModel> windows;
        SessionOptions options;
        int selected;
    };
    const auto minimizedTerminal = withState(terminal, WindowState::minimized());
    std::vector<Case> cases;
    cases.push_back({"forward: the row after the front window", {editor, terminal, script}, {}, 1});
    cases.push_back({"backward from the first row wraps to the last",
                     {editor, terminal, script},
                     SessionOptions().direction(SwitchDirection::backward),
                     2});
    cases.push_back({"frontmost application without windows, forward",
                     {editor, terminal},
                     SessionOptions().running(std::vector{notes}).frontmost(50),
                     0});  // Notes is last (no recency), so forward wraps to row 0
    cases.push_back({"frontmost application without windows, backward",
                     {editor, terminal},
                     SessionOptions()
                         .running(std::vector{notes})
                         .frontmost(50)
                         .direction(SwitchDirection::backward),
                     1});
    cases.push_back({"grouped: forward lands on the second in recency",
                     {editor, minimizedTerminal, script},
                     SessionOptions().groupsNonVisibleTargets(true),
                     2});
    cases.push_back(
        {"grouped: backward lands on the least recent",
         {editor, minimizedTerminal, script},
         SessionOptions().direction(SwitchDirection::backward).groupsNonVisibleTargets(true),
         1});
    cases.push_back({"a single window", {editor}, {}, 0});
    // The two most recent windows share the front row: forward goes past both.
    const auto tab1 = nestedTab(browser1, 1, "News", 0, true);
    const auto tab2 = nestedTab(browser1, 2, "Mail", 1);
    cases.push_back({"grouped: two windows of a collapsed application in front",
                     {browser1, browser2, editor, terminal},
                     SessionOptions().collapsed({"org.browser"}).groupsNonVisibleTargets(true),
                     1});
    cases.push_back({"grouped: two tabs of one window in front",
                     {tab1, tab2, browser1, editor, terminal},
                     SessionOptions().groupsNonVisibleTargets(true),
                     1});
    for (auto& c : cases) {
        auto session = makeSession(c.windows, c.options);
        ASSERT_TRUE(session) << c.why;
        EXPECT_EQ(session->selectedIndex(), c.selected) << c.why;
    }
    auto front =
        makeSession({editor, terminal}, SessionOptions().running(std::vector{notes}).frontmost(50));
    EXPECT_EQ(front->currentTargetIdentity(),
              SwitchTargetIdentity::forApplication(notes.canonicalURL));
    auto plain = makeSession({editor, terminal});
    EXPECT_EQ(plain->currentTargetIdentity(), SwitchTargetIdentity::forWindow(editor.identity));
}

TEST_F(SwitchSessionTest, EffectiveScopeFollowsTheDomainOnlyWithAQuery) {
    auto session = makeSession({editor, terminal});
    SwitchSessionTestApi::setScope(*session, SwitchScope::application("org.editor"));
    SwitchSessionTestApi::setSearching(*session, true);
    SwitchSessionTestApi::setSearchDomain(*session, SearchDomain::global());
    SwitchSessionTestApi::setSearchQueryText(*session, "   ");
    EXPECT_EQ(session->effectiveScope(), SwitchScope::application("org.editor"));
    SwitchSessionTestApi::setSearchQueryText(*session, " x ");
    EXPECT_EQ(session->effectiveScope(), SwitchScope::root());
}

TEST_F(SwitchSessionTest, ChildCountsOfRows) {
    const auto child1 = nestedTab(editor, 1, "a.cpp", 0);
    const auto child2 = nestedTab(editor, 2, "b.cpp", 1);
    auto session = makeSession({editor, child1, child2, terminal, browser1, browser2},
                               SessionOptions().collapsed({"org.browser"}));
    EXPECT_EQ(session->childCountsByIdentity().of(editor.identity), 2);
    EXPECT_EQ(session->childCountsByIdentity().of(browser1.identity), 2);
    EXPECT_EQ(session->childCountsByIdentity().of(terminal.identity), 0);
}

TEST_F(SwitchSessionTest, RebuildKeepsTheSelectionByIdentity) {
    auto session = makeSession({editor, terminal, script, browser1});
    // Gone identity, but a bundle identifier that is still listed.
    SwitchSessionTestApi::rebuildTargets(
        *session, SwitchTargetIdentity::forWindow(WindowIdentity{1, 1, std::nullopt}),
        "org.terminal", {});
    EXPECT_EQ(session->selectedIndex(), 1);
    SwitchSessionTestApi::rebuildTargets(
        *session, std::nullopt, std::nullopt,
        {SwitchTargetIdentity::forWindow(WindowIdentity{1, 1, std::nullopt}),
         SwitchTargetIdentity::forWindow(script.identity)});
    EXPECT_EQ(session->selectedIndex(), 2);
    session->setHoveredIndex(3);
    SwitchSessionTestApi::rebuildTargets(*session, std::nullopt, "org.none", {});
    EXPECT_EQ(session->selectedIndex(), 0);
    EXPECT_FALSE(session->hoveredIndex());
}

TEST_F(SwitchSessionTest, GlobalSearchListsApplicationsInTheirOwnSection) {
    auto session = makeSession({editor, terminal});
    session->beginSearch();
    session->setSearchQuery("shell");
    EXPECT_TRUE(session->setSearchApplications(
        {runningApplication("Shell Tool", 0, "org.shelltool"),
         runningApplication("Shelly", 0, "org.shelly"),
         runningApplication("Terminal", 0, "org.terminal")}));  // has windows: left out
    ASSERT_EQ(titlesOf(session->targets()), (Strings{"shell", "[Shell Tool]", "[Shelly]"}));
    EXPECT_EQ(session->sections(),
              (std::vector<SwitchTargetSection>{
                  {SwitchTargetSectionKind::applications(), 1, 2, std::nullopt, false}}));
    EXPECT_EQ(targetApplication(session->targets()[1])->source,
              ApplicationTargetSource::searchResult);
}

}  // namespace
}  // namespace vorsett
