#include <gtest/gtest.h>

#include <map>

#include "support/SessionWindows.h"
#include "switching/SwitchSession.h"
#include "switching/SwitchSessionTestApi.h"

namespace vorsett {
namespace {

using namespace vorsett::test;
using Strings = std::vector<std::string>;

class SwitchSessionPresentationTest : public ::testing::Test {
  protected:
    SessionEnvironment environment;

    WindowModel editor1 = window(20, 1, "one.cpp", "Editor", "org.editor");
    WindowModel editor2 = window(20, 2, "two.cpp", "Editor", "org.editor");
    WindowModel terminal = window(30, 3, "shell", "Terminal", "org.terminal");
};

TEST_F(SwitchSessionPresentationTest, TabsOfAWindow) {
    auto named = nestedTab(editor2, 1, "(null)", 0);
    auto empty = nestedTab(editor2, 2, "", 1, true);
    auto cased = nestedTab(editor2, 3, "(NULL)", 2);
    auto session = makeSession({editor1, terminal, editor2, named, empty, cased});
    const auto presentation = session->tabPresentation(empty);
    ASSERT_TRUE(presentation);
    EXPECT_EQ(*presentation,
              (TabPresentation{2, 2, 3, true, {"Untitled window", "Editor", "(NULL)"}}));
    EXPECT_FALSE(session->tabPresentation(editor1));  // a plain window
    EXPECT_FALSE(session->tabPresentation(terminal));

    EXPECT_EQ(session->windowSubtitle(named), "Editor");
    session->beginSearch();
    EXPECT_EQ(session->windowSubtitle(named), "Window 2 \u00B7 Editor");
    EXPECT_EQ(session->windowSubtitle(withProfile(editor1, "Work")), "Editor \u00B7 Work");
}

TEST_F(SwitchSessionPresentationTest, ScopeCountsIconsAndPaths) {
    editor1.applicationIcon = IconHandle{5};
    auto separate = window(20, 9, "panel", "Editor", "org.editor");
    separate.containerIdentity = editor2.identity;
    separate.countsAsSeparateWindow = true;
    auto session = makeSession({editor1, terminal, editor2, separate},
                               SessionOptions().collapsed({"org.editor"}));
    EXPECT_EQ(session->scopeWindowCount(), 0);
    EXPECT_FALSE(session->scopeWindowCounts());
    EXPECT_FALSE(session->scopeIcon());
    EXPECT_TRUE(session->scopePath().empty());

    session->setSelectedIndex(0);
    ASSERT_TRUE(session->enterHighlightedScope());
    EXPECT_TRUE(session->isScoped());
    EXPECT_EQ(session->scopeBundleIdentifier(), "org.editor");
    EXPECT_EQ(session->scopeWindowCount(), 2);
    EXPECT_EQ(session->scopeWindowCounts(), (ApplicationWindowCounts{3, 0}));
    EXPECT_EQ(session->scopeIcon(), IconHandle{5});
    EXPECT_EQ(session->scopePath(), Strings{"Editor"});

    // A window scope counts one window, whatever its roots count as.
    SwitchSessionTestApi::setScope(*session, SwitchScope::windowScope(editor2.identity));
    EXPECT_EQ(session->scopeWindowCount(), 1);
    EXPECT_EQ(session->scopeWindowCounts(), (ApplicationWindowCounts{1, 0}));
    EXPECT_EQ(session->scopePath(), (Strings{"Editor", "Window 2"}));

    // An application without windows left counts zero, not nothing.
    SwitchSessionTestApi::setScope(*session, SwitchScope::application("org.gone"));
    EXPECT_EQ(session->scopeWindowCounts(), (ApplicationWindowCounts{0, 0}));
    EXPECT_EQ(session->scopePath(), Strings{"org.gone"});
}

TEST_F(SwitchSessionPresentationTest, ProfileTitlesAndSearchDomainPaths) {
    const auto work = withProfile(editor1, "Work");
    const auto secret = withProfile(editor2, "Private", true);
    auto session =
        makeSession({work, secret, terminal},
                    SessionOptions().collapsed({"org.editor"}).profileSplit({"org.editor"}));
    EXPECT_EQ(session->profileTitle("org.editor", "Work"), "Editor \u00B7 Work");
    EXPECT_EQ(session->profileTitle("org.editor", SwitchSession::privateProfileKey()),
              "Editor \u00B7 Private");
    EXPECT_EQ(session->profileTitle("org.editor", ""), "org.editor");
    EXPECT_EQ(session->searchDomainPath(), std::nullopt);

    SwitchSessionTestApi::setSearchDomain(*session, SearchDomain::windowDomain(secret.identity));
    EXPECT_EQ(session->searchDomainPath(), "Editor \u203A Window 2");
    SwitchSessionTestApi::setSearchDomain(
        *session, SearchDomain::windowDomain(WindowIdentity{9, 9, std::nullopt}));
    EXPECT_EQ(session->searchDomainPath(), std::nullopt);
    SwitchSessionTestApi::setSearchDomain(*session, SearchDomain::profile("org.editor", "Work"));
    EXPECT_EQ(session->searchDomainPath(), "Editor \u00B7 Work");
}

TEST_F(SwitchSessionPresentationTest, RailKeysAndApplicationLevels) {
    const auto plain = window(10, 7, "page", "Browser", "org.browser");
    const auto other = window(10, 8, "page two", "Browser", "org.browser");
    auto session = makeSession({editor1, plain, terminal, editor2, other},
                               SessionOptions()
                                   .collapsed({"org.editor", "org.browser"})
                                   .profileSplit({"org.browser"})
                                   .running({runningApplication("Notes", 50, "org.notes")}));
    std::map<std::string, SwitchRailTargetKey> keys;
    for (const auto& [identity, key] : session->railTargetKeys()) {
        keys.emplace(identity.kind == SwitchTargetIdentity::Kind::window
                         ? std::to_string(identity.window.windowIdentifier)
                         : identity.url,
                     key);
    }
    EXPECT_EQ(keys.at("1"), SwitchRailTargetKey::group("org.editor", std::nullopt));
    EXPECT_EQ(keys.at("7"), SwitchRailTargetKey::group("org.browser", ""));
    EXPECT_EQ(keys.at("3"),
              SwitchRailTargetKey::forTarget(SwitchTargetIdentity::forWindow(terminal.identity)));
    EXPECT_EQ(keys.at("/apps/Notes.desktop"),
              SwitchRailTargetKey::forTarget(
                  SwitchTargetIdentity::forApplication("/apps/Notes.desktop")));

    session->setSelectedIndex(0);
    EXPECT_EQ(session->highlightedApplicationLevel(), ApplicationLevel::application);
    EXPECT_TRUE(session->highlightedRootTargetHasBundle());
    session->setSelectedIndex(2);  // the terminal: no tabs
    EXPECT_EQ(session->highlightedApplicationLevel(), ApplicationLevel::windows);
    EXPECT_FALSE(session->highlightedApplicationHasTabs());
}

TEST_F(SwitchSessionPresentationTest, OrdinalsSurviveClosingAndOpening) {
    const auto editor3 = window(20, 4, "three.cpp", "Editor", "org.editor");
    const auto editor4 = window(20, 5, "four.cpp", "Editor", "org.editor");
    auto session = makeSession({editor1, editor2, editor3});
    EXPECT_EQ(session->windowOrdinal(editor1.identity), 1);
    EXPECT_EQ(session->windowOrdinal(editor2.identity), 2);
    EXPECT_EQ(session->windowOrdinal(editor3.identity), 3);
    session->refresh(makeWindowRecords({editor1, editor3}), std::nullopt, std::nullopt, true);
    session->refresh(makeWindowRecords({editor4, editor1, editor3}), std::nullopt, std::nullopt,
                     true);
    EXPECT_EQ(session->windowOrdinal(editor1.identity), 1);
    EXPECT_EQ(session->windowOrdinal(editor3.identity), 3);
    EXPECT_EQ(session->windowOrdinal(editor4.identity), 4);
    EXPECT_FALSE(session->windowOrdinal(editor2.identity));
}

// Until the windows change, numbers are read off the containers' places;
// after a change, off tables. Both must give the same numbers, for an
// application, for each of its profiles, and for an identity that two
// applications share (the terminal's panel sits in the editor's window).
TEST_F(SwitchSessionPresentationTest, OrdinalsByPlaceMatchOrdinalsByTable) {
    const auto work1 = withProfile(editor1, "Work");
    const auto work3 = withProfile(window(20, 4, "three.cpp", "Editor", "org.editor"), "Work");
    auto panel = window(30, 9, "panel", "Terminal", "org.terminal");
    panel.containerIdentity = editor2.identity;
    const std::vector<WindowModel> windows = {work1, editor2, terminal, panel, work3};
    struct Case {
        RootGroupKey key;
        WindowIdentity container;
        std::optional<int> ordinal;
    };
    const RootGroupKey editor{"org.editor", std::nullopt};
    const RootGroupKey terminalApplication{"org.terminal", std::nullopt};
    const RootGroupKey work{"org.editor", "Work"};
    const RootGroupKey noProfile{"org.editor", ""};
    // Keys without a profile first: a profile's number makes the tables.
    const std::vector<Case> cases = {
        {editor, work1.identity, 1},
        {editor, editor2.identity, 2},
        {editor, work3.identity, 3},
        {editor, terminal.identity, std::nullopt},
        {terminalApplication, editor2.identity, 1},
        {terminalApplication, terminal.identity, 2},
        {RootGroupKey{"org.absent", std::nullopt}, work1.identity, std::nullopt},
        {work, work1.identity, 1},
        {work, work3.identity, 2},
        {work, editor2.identity, std::nullopt},
        {noProfile, editor2.identity, 1},
        {editor, work3.identity, 3},
    };
    auto byPlace = makeSession(windows);
    auto byTable = makeSession(windows);
    byTable->refresh(makeWindowRecords(windows), std::nullopt, std::nullopt, true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.bundleIdentifier + " " + c.key.profileKey.value_or("(none)") + " " +
                     std::to_string(c.container.windowIdentifier));
        EXPECT_EQ(SwitchSessionTestApi::ordinal(*byPlace, c.key, c.container), c.ordinal);
        EXPECT_EQ(SwitchSessionTestApi::ordinal(*byTable, c.key, c.container), c.ordinal);
    }
}

}  // namespace
}  // namespace vorsett
