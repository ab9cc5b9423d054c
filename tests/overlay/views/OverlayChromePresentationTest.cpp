#include "overlay/views/OverlayChromePresentation.h"

#include <gtest/gtest.h>

#include "overlay/views/ContentTexts.h"
#include "platform/Strings.h"
#include "support/SessionWindows.h"

namespace vorsett {
namespace {

using namespace vorsett::test;

enum class State { root, scope, searchingRoot, searchingScope };

SwitcherContentViewModel modelIn(State state, bool secure) {
    SwitcherContentViewModel model;
    model.secureInputEnabled = secure;
    model.scopeApplicationIcon = IconHandle{4};
    model.scopeApplicationCounts = ApplicationWindowCounts{3, 0};
    model.overlaySearchShortcut = KeyboardShortcut(3, ModifierFlags::command, "F");
    switch (state) {
        case State::root:
            break;
        case State::scope:
            model.breadcrumbTitles = {"Editor"};
            break;
        case State::searchingRoot:
            model.isSearching = true;
            model.searchQuery = "ab";
            break;
        case State::searchingScope:
            model.isSearching = true;
            model.breadcrumbTitles = {"Editor"};
            model.searchScopePresentation =
                SearchScopePresentation{"Editor", SearchScopeKind::application};
            break;
    }
    return model;
}

// Which parts a state shows: back, root symbol, scope icon, scope title,
// counts, search button, field, close, clear, Secure Input notice.
struct Visibility {
    bool back, rootSymbol, scopeIcon, title, counts, searchButton, field, close, clear, secure;
    friend bool operator==(const Visibility&, const Visibility&) = default;
};

std::ostream& operator<<(std::ostream& out, const Visibility& v) {
    return out << v.back << v.rootSymbol << v.scopeIcon << v.title << v.counts << v.searchButton
               << v.field << v.close << v.clear << v.secure;
}

Visibility visibility(const ChromeBarPresentation& bar) {
    return {bar.backVisible,        bar.scopeSymbolName.has_value(),
            bar.scopeIconVisible,   bar.scopeTitleVisible,
            bar.scopeCountsVisible, bar.searchButtonVisible,
            bar.searchFieldVisible, bar.escapeVisible,
            bar.clearVisible,       bar.secureInputVisible};
}

TEST(OverlayChromePresentationTest, VisibilityByState) {
    struct Case {
        State state;
        bool secure;
        Visibility expected;
    };
    const Case cases[] = {
        {State::root, false, {0, 1, 0, 1, 0, 1, 0, 0, 0, 0}},
        {State::scope, false, {1, 0, 1, 1, 1, 1, 0, 0, 0, 0}},
        {State::searchingRoot, false, {0, 1, 0, 1, 0, 0, 1, 1, 1, 0}},
        {State::searchingScope, false, {1, 0, 1, 1, 0, 0, 1, 1, 0, 0}},
        {State::root, true, {0, 1, 0, 0, 0, 0, 0, 0, 0, 1}},
        {State::scope, true, {1, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {State::searchingRoot, true, {0, 1, 0, 0, 0, 0, 0, 0, 0, 1}},
        {State::searchingScope, true, {1, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(visibility(ChromeBarPresentation::make(modelIn(c.state, c.secure))), c.expected)
            << static_cast<int>(c.state) << (c.secure ? " secure" : "");
    }
    auto filtered = modelIn(State::searchingRoot, false);
    filtered.applicationFilterTitle = "Editor";
    const auto bar = ChromeBarPresentation::make(filtered);
    EXPECT_TRUE(bar.backVisible);
    EXPECT_FALSE(bar.scopeSymbolName);
}

TEST(OverlayChromePresentationTest, TextsOfTheBar) {
    auto bar = ChromeBarPresentation::make(modelIn(State::root, false));
    EXPECT_EQ(bar.scopeTitle, localizedString("all_windows"));
    EXPECT_EQ(bar.searchButtonSpokenTitle, localizedString("footer_search_action"));
    EXPECT_EQ(bar.searchButtonAccessibilityLabel, bar.searchButtonSpokenTitle + " Alt+F");
    EXPECT_EQ(bar.placeholder, localizedString("search_placeholder"));
    EXPECT_EQ(bar.menuAccessibilityLabel, localizedString("menu_more"));
    EXPECT_FALSE(bar.permissionDotVisible);
    EXPECT_EQ(bar.secureInputMessage,
              localizedFormat("overlay_secure_input_fallback", KeyboardShortcut().displayString()));

    auto model = modelIn(State::scope, false);
    model.screenRecordingRequired = true;
    bar = ChromeBarPresentation::make(model);
    EXPECT_EQ(bar.searchButtonSpokenTitle, localizedFormat("overlay_search_scope", "Editor"));
    EXPECT_EQ(bar.backAccessibilityLabel, localizedFormat("footer_parent_scope_tooltip", "Editor"));
    EXPECT_EQ(bar.menuAccessibilityLabel, localizedString("settings_screen_recording_required"));
    EXPECT_TRUE(bar.permissionDotVisible);

    bar = ChromeBarPresentation::make(modelIn(State::searchingScope, true));
    EXPECT_EQ(bar.placeholder, localizedString("search_placeholder_application"));
    EXPECT_EQ(bar.searchFieldAccessibilityLabel,
              localizedFormat("search_within_accessibility", "Editor"));
    EXPECT_EQ(bar.secureInputMessage, localizedString("search_secure_input_fallback"));
    EXPECT_EQ(bar.secureInputTitle, localizedFormat("search_secure_input_title", "Editor"));
}

TEST(OverlayChromePresentationTest, ScopeCounts) {
    auto model = modelIn(State::scope, false);
    model.scopeApplicationCounts = ApplicationWindowCounts{1, 0};
    EXPECT_EQ(ChromeBarPresentation::make(model).scopeCounts,
              localizedFormat("window_count_one", 1));
    model.scopeApplicationCounts = ApplicationWindowCounts{3, 1};
    EXPECT_EQ(
        ChromeBarPresentation::make(model).scopeCounts,
        localizedFormat("collapsed_window_count", 3) + " · " + localizedFormat("tab_count_one", 1));
    model.breadcrumbTitles = {"Editor", "main.cpp"};
    auto bar = ChromeBarPresentation::make(model);
    EXPECT_EQ(bar.scopeCounts, tabCountText(1, false));
    EXPECT_EQ(bar.scopeTitle, "Editor › main.cpp");

    model = modelIn(State::searchingScope, false);
    model.searchScopePresentation->kind = SearchScopeKind::window;
    model.scopeApplicationCounts = ApplicationWindowCounts{1, 4};
    bar = ChromeBarPresentation::make(model);
    EXPECT_EQ(bar.scopeCounts, tabCountText(4, false)) << "computed";
    EXPECT_FALSE(bar.scopeCountsVisible) << "but hidden while searching";
    EXPECT_TRUE(bar.backVisible);

    model = modelIn(State::root, false);
    EXPECT_EQ(ChromeBarPresentation::make(model).scopeCounts, "") << "none at the root";
}

class ChromeHeaderTest : public ::testing::Test {
  protected:
    SessionEnvironment environment;
};

TEST_F(ChromeHeaderTest, FadingVerbsAndTooltips) {
    auto minimized =
        withState(window(1, 1, "doc", "Editor", "org.editor"), WindowState::minimized());
    SwitcherContentViewModel model;
    model.targets = {makeWindowTarget(minimized)};
    TargetHeaderPresentation header{
        "doc",
        {TargetHeaderText::ScopedWindow{1}},
        {},
        {TargetHeaderVerb::open(), TargetHeaderVerb::rows(ApplicationLevel::windows)}};
    auto content = ChromeHeaderPresentation::make(header, model, false, true);
    EXPECT_EQ(content.iconOpacity, 0.5);
    EXPECT_TRUE(content.ghostVisible);
    EXPECT_TRUE(content.open.visible);
    EXPECT_EQ(content.open.keyHint, localizedString("footer_child_scope_shortcut"));
    EXPECT_EQ(content.open.compactKeyHint, localizedString("footer_child_scope_shortcut"));
    EXPECT_TRUE(content.rows.visible);
    EXPECT_EQ(content.rows.accessibilityLabel, content.rows.labelTitle) << "no rows shortcut";
    using Level = ApplicationLevel;
    EXPECT_EQ(content.rows.toolTip,
              localizedFormat("footer_rows_tooltip", "Editor",
                              AppSettings::localizedTitle(Level::windows),
                              AppSettings::localizedTitle(Level::application)));
    model.applicationCountsByBundleIdentifier["org.editor"] = {2, 3};
    content = ChromeHeaderPresentation::make(header, model, true, true);
    EXPECT_EQ(content.iconOpacity, 1) << "increased contrast keeps everything opaque";
    EXPECT_EQ(content.rows.toolTip, localizedFormat("footer_rows_tooltip", "Editor",
                                                    AppSettings::localizedTitle(Level::windows),
                                                    AppSettings::localizedTitle(Level::tabs)));

    model.overlayGroupToggleShortcut = KeyboardShortcut(1, ModifierFlags::command, "O");
    model.overlayRowsShortcut = KeyboardShortcut(2, ModifierFlags::command, "R");
    content = ChromeHeaderPresentation::make(header, model, false, true);
    EXPECT_EQ(content.open.accessibilityLabel, content.open.labelTitle + " Alt+O");
    EXPECT_EQ(content.rows.accessibilityLabel, content.rows.labelTitle + " Alt+R");

    model.isSearching = true;
    content = ChromeHeaderPresentation::make(header, model, false, true);
    EXPECT_FALSE(content.open.visible);
    EXPECT_FALSE(content.rows.visible);
    EXPECT_FALSE(content.ghostVisible);

    model.isSearching = false;
    model.targets = {makeWindowTarget(withState(minimized, WindowState::fullscreen()))};
    EXPECT_EQ(ChromeHeaderPresentation::make(header, model, false, true).iconOpacity, 1);
    EXPECT_FALSE(ChromeHeaderPresentation::make(std::nullopt, model, false, true).visible);
}

TEST_F(ChromeHeaderTest, NamesFromOtherProgramsShowOnOneLine) {
    SwitcherContentViewModel model;
    model.targets = {makeWindowTarget(window(1, 1, "Notes\nDraft", "Mouse\nEditor", "org.m"))};
    TargetHeaderPresentation header{
        "Notes\nDraft", {TargetHeaderText::Window{"Mouse\nEditor", {2, 0}}}, {}, {}};
    const auto content = ChromeHeaderPresentation::make(header, model, false, true);
    EXPECT_EQ(content.title, "Notes Draft");
    EXPECT_EQ(content.subtitle.find('\n'), std::string::npos) << content.subtitle;
    EXPECT_EQ(content.subtitle.rfind("Mouse Editor", 0), 0u) << content.subtitle;
}

TEST_F(ChromeHeaderTest, SpokenHeader) {
    const std::vector<WindowStatusPresentation> states = {{"window_state_minimized"},
                                                          {"window_state_hidden"}};
    auto speech = chromeHeaderSpeech("doc", "Editor", true, states, false);
    const std::string identity = "doc · Editor";
    const std::string spoken =
        localizedString("window_state_minimized") + ", " + localizedString("window_state_hidden");
    EXPECT_EQ(speech.headerLabel,
              localizedFormat("overlay_header_states_accessibility", identity, spoken));
    EXPECT_EQ(speech.titleLabel, identity);
    speech = chromeHeaderSpeech("doc", "Editor", false, states, true);
    EXPECT_EQ(speech.titleLabel, speech.headerLabel) << "omitted states are spoken with the title";
    EXPECT_EQ(chromeHeaderSpeech("doc", "Editor", false, {}, false).headerLabel, "doc");
}

}  // namespace
}  // namespace vorsett
