#include "overlay/views/ContentTexts.h"

#include <gtest/gtest.h>

#include "overlay/views/WindowStatusPresentation.h"
#include "platform/Strings.h"
#include "support/SessionWindows.h"

namespace vorsett {
namespace {

using namespace vorsett::test;
using Strings = std::vector<std::string>;

std::vector<std::string> keysOf(const std::vector<WindowStatusPresentation>& chips) {
    std::vector<std::string> keys;
    for (const auto& chip : chips) {
        keys.push_back(chip.localizationKey);
    }
    return keys;
}

class ContentTextsTest : public ::testing::Test {
  protected:
    SessionEnvironment environment;
    WindowModel editor = window(20, 3, "main.cpp", "Editor", "org.editor");
};

TEST_F(ContentTextsTest, StateChipsInDisplayOrder) {
    EXPECT_EQ(keysOf(WindowStatusPresentation::presentations(WindowState(0x21))),
              (Strings{"window_state_screen_time", "window_state_minimized"}));
    EXPECT_TRUE(WindowStatusPresentation::presentations(WindowState(0)).empty());
    EXPECT_EQ(keysOf(WindowStatusPresentation::presentations(WindowState(0x3F))).size(), 6u);
    EXPECT_EQ(WindowStatusPresentation{"window_state_hidden"}.symbolName(), "eye.slash");
    EXPECT_EQ(WindowStatusPresentation{"something_else"}.symbolName(), "info.circle");
}

TEST_F(ContentTextsTest, CountTexts) {
    EXPECT_EQ(tabCountText(1, false), localizedFormat("tab_count_one", 1));
    EXPECT_EQ(tabCountText(0, false), localizedFormat("tab_count", 0));
    EXPECT_EQ(tabCountText(2, true),
              localizedFormat("count_with_disclosure", localizedFormat("tab_count", 2)));

    EXPECT_EQ(groupedCountText(1, 0, true), "")
        << "one window adds nothing, and nothing is wrapped";
    EXPECT_EQ(groupedCountText(3, 2, false), localizedFormat("collapsed_window_count", 3) + " · " +
                                                 localizedFormat("tab_count", 2));
    EXPECT_EQ(groupedCountText(1, 1, true),
              localizedFormat("count_with_disclosure", localizedFormat("tab_count_one", 1)));

    EXPECT_EQ(windowCountTexts(0, 0), (Strings{localizedFormat("collapsed_window_count", 0)}));
    EXPECT_EQ(windowCountTexts(1, 1), (Strings{localizedFormat("window_count_one", 1),
                                               localizedFormat("tab_count_one", 1)}));
}

TEST_F(ContentTextsTest, WindowRowPresentations) {
    WindowModel group = editor.makeCollapsedWindowModel(4, std::string("Work"), std::nullopt);
    WindowModel tab = nestedTab(editor, 9, "notes.md", 1);
    tab.containerTitle = "Project";
    WindowModel sameAsTitle = window(30, 4, "Terminal", "Terminal", "org.terminal");
    WindowModel profiled = withProfile(window(10, 1, "Inbox", "Browser", "org.browser"), "Work");

    struct Case {
        const char* why;
        WindowModel window;
        std::function<void(SwitcherContentViewModel&)> setUp;
        WindowRowPresentation expected;
    };
    const std::vector<Case> cases = {
        {"root: the application name", editor, [](auto&) {}, {"Editor", "", false}},
        {"root: a profile follows the application",
         profiled,
         [](auto&) {},
         {"Browser · Work", "", false}},
        {"a context equal to the title is dropped", sameAsTitle, [](auto&) {}, {"", "", false}},
        {"explicit context",
         editor,
         [&](auto& m) { m.contextsByIdentity[editor.identity] = "Elsewhere"; },
         {"Elsewhere", "", false}},
        {"the provider is asked first",
         editor,
         [&](auto& m) {
             m.contextsByIdentity[editor.identity] = "Elsewhere";
             m.contextNameProvider = [](const WindowModel&) { return std::string("Provided"); };
         },
         {"Provided", "", false}},
        {"children give a tab count with disclosure",
         editor,
         [&](auto& m) { m.childCountsByIdentity.add(editor.identity, 3); },
         {"Editor", tabCountText(3, true), false}},
        {"while searching the count loses its disclosure",
         editor,
         [&](auto& m) {
             m.isSearching = true;
             m.childCountsByIdentity.add(editor.identity, 3);
         },
         {"Editor", tabCountText(3, false), false}},
        {"a titled group without grouped counts counts its windows",
         group,
         [&](auto& m) {
             m.applicationCountsByBundleIdentifier["org.editor"] = {9, 9};
         },
         {"", groupedCountText(4, 0, true), false}},
        {"a group's grouped counts come first",
         group,
         [&](auto& m) {
             m.groupedCountsByIdentity[SwitchTargetIdentity::forWindow(group.identity)] = {5, 2};
         },
         {"", groupedCountText(5, 2, true), false}},
        {"a tab in a global search names its window",
         tab,
         [](auto& m) { m.isSearching = true; },
         {"Editor · Project", "", false}},
        {"a tree scope shows no context",
         editor,
         [](auto& m) { m.showsGroupedScopeTree = true; },
         {"", "", false}},
        {"inside a scope with one window: nothing, kept whole",
         editor,
         [&](auto& m) {
             m.breadcrumbTitles = {"Editor"};
             m.scopeWindowCount = 1;
             m.windowOrdinalsByIdentity[editor.identity] = 1;
         },
         {"", "", true}},
        {"inside a scope with two windows: the ordinal",
         editor,
         [&](auto& m) {
             m.breadcrumbTitles = {"Editor"};
             m.scopeWindowCount = 2;
             m.windowOrdinalsByIdentity[editor.identity] = 2;
         },
         {localizedFormat("window_ordinal", 2), "", true}},
    };
    for (const auto& c : cases) {
        SwitcherContentViewModel model;
        c.setUp(model);
        EXPECT_EQ(windowRowPresentation(c.window, model), c.expected) << c.why;
    }
}

TEST_F(ContentTextsTest, ApplicationsSectionsAndPreviews) {
    const ApplicationTarget running{runningApplication("Notes", 5, "org.notes"),
                                    ApplicationTargetSource::runningWithoutWindows};
    const ApplicationTarget found{runningApplication("Maps", 6, "org.maps"),
                                  ApplicationTargetSource::searchResult};
    EXPECT_EQ(applicationDescription(running),
              "Notes, " + localizedString("running_without_windows"));
    EXPECT_EQ(applicationDescription(found), localizedFormat("open_application", "Maps"));
    EXPECT_EQ(previewAccessibilityLabel(makeApplicationTarget(running)),
              applicationDescription(running));
    EXPECT_EQ(previewAccessibilityLabel(makeWindowTarget(editor)),
              localizedFormat("window_preview_accessibility_label", "main.cpp"));

    EXPECT_EQ(sectionLabel({SwitchTargetSectionKind::applications(), 0, 4, std::nullopt, false}),
              localizedFormat("applications_label", 4));
    EXPECT_EQ(sectionLabel({SwitchTargetSectionKind::noVisibleWindow(), 0, 2, std::nullopt, false}),
              localizedFormat("no_visible_window_label", 2));
    const SwitchTargetSection tabs{SwitchTargetSectionKind::windowTabs(editor.identity, "Project"),
                                   0, 2, std::nullopt, false};
    EXPECT_EQ(sectionLabel(tabs), tabs.title().value_or(""));
}

TEST_F(ContentTextsTest, SpokenRowTexts) {
    SwitcherContentViewModel model;
    model.showsNumberShortcuts = true;
    model.overlaySearchShortcut =
        KeyboardShortcut(3, ModifierFlags::command | ModifierFlags::option, "F");
    WindowModel both =
        withState(editor, WindowState(WindowState::minimizedBit | WindowState::hiddenBit));
    for (int i = 0; i < 10; ++i) {
        model.targets.push_back(
            makeWindowTarget(i == 2 ? both : window(50 + i, 60 + i, "w", "A", "org.a")));
    }
    const std::string shortcut =
        KeyboardShortcut(0, ModifierFlags::command | ModifierFlags::option, "3")
            .spokenDescription();
    EXPECT_EQ(accessibilityLabel(model.targets[2], 2, false, 10, false, &model),
              "main.cpp, Editor, " + localizedString("window_state_minimized") + ", " +
                  localizedString("window_state_hidden") + ", " + shortcut + ", " +
                  localizedFormat("window_position", 3, 10));

    WindowModel group = editor.makeCollapsedWindowModel(4, std::nullopt, std::nullopt);
    group.applicationBundleIdentifier.reset();
    model.showsNumberShortcuts = false;
    EXPECT_EQ(windowAccessibilityLabel(group, 0, false, 1, false, &model),
              group.displayTitle() + ", " + localizedFormat("collapsed_window_count", 4) + ", " +
                  localizedString("expandable_application") + ", " +
                  localizedFormat("window_position", 1, 1));

    const ApplicationTarget running{runningApplication("Notes", 5, "org.notes"),
                                    ApplicationTargetSource::runningWithoutWindows};
    model.applicationKeyLabels["org.notes"] = "N";
    model.targets[0] = makeApplicationTarget(running);
    EXPECT_EQ(accessibilityLabel(model.targets[0], 0, false, 10, false, &model),
              applicationDescription(running) + ", " +
                  KeyboardShortcut(0, 0, "N").spokenDescription() + ", " +
                  localizedFormat("window_position", 1, 10));

    // The list's own value: no shortcut, no position, and a plain window always
    // names its application, even when that equals its title.
    WindowModel terminal = window(30, 4, "Terminal", "Terminal", "org.terminal");
    EXPECT_EQ(windowAccessibilityLabel(terminal, 0, true, 0, true, nullptr), "Terminal, Terminal");
}

TEST_F(ContentTextsTest, SpokenTabsCarryTheirOrdinalInsideAScope) {
    WindowModel tab = nestedTab(editor, 9, "notes.md", 1);
    SwitcherContentViewModel model;
    model.breadcrumbTitles = {"Editor"};
    model.scopeWindowCount = 1;  // spoken whatever the count
    model.windowOrdinalsByIdentity[groupIdentity(tab)] = 2;
    EXPECT_EQ(windowAccessibilityLabel(tab, 0, true, 0, true, &model),
              "notes.md, " + localizedFormat("window_ordinal", 2) + ", Editor");
    model.isSearching = true;
    EXPECT_EQ(windowAccessibilityLabel(tab, 0, true, 0, true, &model), "notes.md, Editor");
}

TEST_F(ContentTextsTest, DuplicateSeparatorsKeepTheFirstAndAreReported) {
    LogCapture capture;
    std::map<std::int64_t, std::string> separators;
    indexSeparators<std::string>({{0, "first"}, {3, "second"}, {0, "again"}}, separators);
    EXPECT_EQ(separators, (std::map<std::int64_t, std::string>{{0, "first"}, {3, "second"}}));
    const auto records = capture.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].category, "SwitcherContentView");
    EXPECT_EQ(records[0].level, LogLevel::fault);
    EXPECT_EQ(records[0].message,
              "Duplicate section start index while building accessibility separators");
}

TEST_F(ContentTextsTest, ToolTipLookupAnswersEmptyOutsideEveryRectangle) {
    const std::vector<StatusToolTip> toolTips = {{{0, 0, 10, 10}, "a"}, {{5, 5, 10, 10}, "b"}};
    EXPECT_EQ(statusToolTipText(toolTips, {6, 6}), "a") << "the first one wins";
    EXPECT_EQ(statusToolTipText(toolTips, {12, 12}), "b");
    EXPECT_EQ(statusToolTipText(toolTips, {40, 40}), "");
}

TEST_F(ContentTextsTest, EmptyStatesAndScopeTitles) {
    struct Case {
        bool searching;
        std::string query;
        std::optional<SearchScopePresentation> scope;
        EmptyStateTexts expected;
    };
    const std::vector<Case> cases = {
        {false,
         "x",
         std::nullopt,
         {localizedString("no_windows"), localizedString("empty_windows_message")}},
        {true,
         " \n ",
         std::nullopt,
         {localizedString("no_windows"), localizedString("empty_search_prompt")}},
        {true,
         "zz",
         std::nullopt,
         {localizedString("empty_search_title"), localizedString("empty_search_message")}},
        {true,
         "zz",
         SearchScopePresentation{"Doc", SearchScopeKind::window},
         {localizedString("empty_window_search_title"),
          localizedString("empty_window_search_message")}},
        {true,
         "zz",
         SearchScopePresentation{"Ed%@itor", SearchScopeKind::application},
         {localizedFormat("empty_scoped_search_title", "Ed%@itor"),
          localizedString("empty_scoped_search_message")}},
    };
    for (const auto& c : cases) {
        SwitcherContentViewModel model;
        model.isSearching = c.searching;
        model.searchQuery = c.query;
        model.searchScopePresentation = c.scope;
        EXPECT_EQ(emptyStateTexts(model), c.expected) << c.query;
    }
    // A title from another program is an argument, never a format.
    EXPECT_NE(localizedFormat("empty_scoped_search_title", "Ed%@itor").find("Ed%@itor"),
              std::string::npos);

    const auto frames = emptyStateFrames({100, 50, 400, 300});
    EXPECT_EQ(frames.title, (Rect{132, 175, 336, 24}));
    EXPECT_EQ(frames.message, (Rect{132, 205, 336, 20}));
    EXPECT_EQ(frames.message.minY() - frames.title.maxY(), 6);
    EXPECT_EQ(emptyStateFrames({0, 0, 40, 100}).title.size.width, 0) << "never negative";

    SwitcherContentViewModel model;
    EXPECT_EQ(scopeTitle(model), localizedString("all_windows"));
    model.applicationFilterTitle = "Filter";
    EXPECT_EQ(scopeTitle(model), "Filter");
    model.breadcrumbTitles = {"Editor", "main.cpp"};
    EXPECT_EQ(scopeTitle(model), "Editor › main.cpp");
    model.searchScopePresentation = SearchScopePresentation{"Editor", SearchScopeKind::application};
    EXPECT_EQ(scopeTitle(model), "Editor › main.cpp") << "the chip counts only while searching";
    model.isSearching = true;
    EXPECT_EQ(scopeTitle(model), "Editor");
}

}  // namespace
}  // namespace vorsett
