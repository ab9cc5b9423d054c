#include "overlay/views/SwitcherSessionContent.h"

#include <gtest/gtest.h>

#include "overlay/views/ContentTexts.h"
#include "overlay/views/SwitcherContentViewModel.h"
#include "platform/Strings.h"
#include "support/SessionWindows.h"
#include "switching/SwitchSession.h"

namespace vorsett {
namespace {

using namespace vorsett::test;
using Strings = std::vector<std::string>;
using Level = ApplicationLevel;

// What the header says about the highlighted row, as the user reads it.
struct HeaderReading {
    std::string title;
    std::string subtitle;
    std::vector<std::string> chips;
    std::vector<std::string> verbs;

    friend bool operator==(const HeaderReading&, const HeaderReading&) = default;
};

std::ostream& operator<<(std::ostream& out, const HeaderReading& h) {
    out << h.title << " | " << h.subtitle << " | chips:";
    for (const auto& c : h.chips)
        out << " " << c;
    out << " | verbs:";
    for (const auto& v : h.verbs)
        out << " " << v;
    return out;
}

HeaderReading readHeader(const SwitchSession& session) {
    const auto content = SwitcherSessionContent::read(session);
    if (!content.headerPresentation) {
        return {"<none>", "", {}, {}};
    }
    const auto& header = *content.headerPresentation;
    HeaderReading reading{header.title, targetHeaderSubtitleText(header.subtitle), {}, {}};
    for (const auto& chip : header.stateChips) {
        reading.chips.push_back(chip.localizationKey);
    }
    for (const auto& verb : header.verbs) {
        reading.verbs.push_back(targetHeaderVerbTitle(verb));
    }
    return reading;
}

std::string rows(Level level) {
    return localizedFormat("footer_rows_action", AppSettings::localizedTitle(level));
}

class SwitcherSessionContentTest : public ::testing::Test {
  protected:
    SessionEnvironment environment;
    WindowModel editor1 = window(20, 1, "one.cpp", "Editor", "org.editor");
    WindowModel editor2 = window(20, 2, "two.cpp", "Editor", "org.editor");
    WindowModel terminal = window(30, 3, "shell", "Terminal", "org.terminal");
    WindowModel notesWindow =
        withState(window(40, 4, "todo", "Notes", "org.notes"), WindowState::minimized());
    InstalledApplication music = runningApplication("Music", 50, "org.music");

    std::optional<SwitchSession> rootSession() {
        return makeSession({editor1, terminal, editor2, notesWindow},
                           SessionOptions().collapsed({"org.editor"}).running({music}));
    }
};

TEST_F(SwitcherSessionContentTest, HeaderOfEachRootRow) {
    auto session = rootSession();
    ASSERT_TRUE(session);
    ASSERT_EQ(titlesOf(session->targets()), (Strings{"Editor", "shell", "todo", "[Music]"}));
    const std::vector<HeaderReading> expected = {
        {"Editor",
         localizedFormat("target_switches_to", "one.cpp"),
         {},
         {localizedString("target_open"), rows(Level::application)}},
        {"shell",
         "Terminal · " + localizedFormat("window_count_one", 1),
         {},
         {rows(Level::windows)}},
        {"todo",
         "Notes · " + localizedFormat("window_count_one", 1),
         {"window_state_minimized"},
         {rows(Level::windows)}},
        {"Music", localizedString("running_without_windows"), {}, {}},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        session->setSelectedIndex(static_cast<int>(i));
        EXPECT_EQ(readHeader(*session), expected[i]) << "row " << i;
    }
}

TEST_F(SwitcherSessionContentTest, InsideAnApplicationScope) {
    auto session = rootSession();
    session->setSelectedIndex(0);
    ASSERT_TRUE(session->enterHighlightedScope());
    const auto content = SwitcherSessionContent::read(*session);
    EXPECT_EQ(content.breadcrumbTitles, Strings{"Editor"});
    EXPECT_FALSE(content.isAtRoot);
    EXPECT_EQ(content.scopeWindowCount, 2);
    EXPECT_EQ(content.scopeApplicationCounts, (ApplicationWindowCounts{2, 0}));
    EXPECT_EQ(content.rootTargets.size(), 4u) << "the rail lists the root";
    EXPECT_EQ(content.railScopeBundleIdentifier, "org.editor");

    SwitcherContentViewModel model;
    model.applicationKeyLabels = {{"org.editor", "E"}};
    content.applyTo(model);
    EXPECT_TRUE(model.applicationKeyLabels.empty()) << "a scoped list shows no application keys";

    // Each window names its ordinal, in the row and in the header.
    std::set<std::string> contexts;
    for (std::size_t i = 0; i < model.targets.size(); ++i) {
        const auto row = windowRowPresentation(*targetWindow(model.targets[i]), model);
        EXPECT_TRUE(row.keepsContextWhole);
        contexts.insert(row.context);
        session->setSelectedIndex(static_cast<int>(i));
        const auto header = readHeader(*session);
        EXPECT_EQ(header.subtitle, row.context) << "row " << i;
    }
    EXPECT_EQ(contexts, (std::set<std::string>{localizedFormat("window_ordinal", 1),
                                               localizedFormat("window_ordinal", 2)}));
}

TEST_F(SwitcherSessionContentTest, SearchesGlobalAndScoped) {
    auto session = rootSession();
    session->beginSearch();
    session->setSearchQuery("shell");
    auto content = SwitcherSessionContent::read(*session);
    EXPECT_TRUE(content.isSearching);
    EXPECT_TRUE(content.breadcrumbTitles.empty());
    EXPECT_FALSE(content.searchScopePresentation);
    ASSERT_FALSE(content.targets.empty());
    session->setSelectedIndex(0);
    auto header = readHeader(*session);
    EXPECT_EQ(header.title, "shell");
    EXPECT_EQ(header.subtitle, session->windowSubtitle(terminal));
    EXPECT_TRUE(header.verbs.empty()) << "no verbs while searching";

    // A query of spaces is no search: the window rule applies.
    session->setSearchQuery("   ");
    const auto titles = titlesOf(session->targets());
    const auto shell = std::find(titles.begin(), titles.end(), "shell");
    ASSERT_NE(shell, titles.end());
    session->setSelectedIndex(static_cast<int>(shell - titles.begin()));
    EXPECT_EQ(readHeader(*session).subtitle,
              "Terminal · " + localizedFormat("window_count_one", 1));

    auto scoped = rootSession();
    scoped->setSelectedIndex(0);
    ASSERT_TRUE(scoped->enterHighlightedScope());
    scoped->beginSearch();
    content = SwitcherSessionContent::read(*scoped);
    ASSERT_TRUE(content.searchScopePresentation);
    EXPECT_EQ(content.searchScopePresentation->kind, SearchScopeKind::application);
    EXPECT_EQ(content.searchScopePresentation->title, *scoped->searchDomainPath());
    EXPECT_EQ(content.breadcrumbTitles, Strings{"Editor"});
}

TEST_F(SwitcherSessionContentTest, RowContextsResolveAgainstTheSessionAsRead) {
    auto session = makeSession({editor1, terminal});
    auto content = SwitcherSessionContent::read(*session);
    session->beginSearch();  // later changes do not reach the model
    SwitcherContentViewModel model;
    content.applyTo(model);
    EXPECT_EQ(windowRowPresentation(terminal, model).context, "Terminal");
}

}  // namespace
}  // namespace vorsett
