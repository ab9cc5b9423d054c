#include "overlay/views/OverlayChromePresentation.h"

#include "overlay/views/ContentTexts.h"
#include "overlay/views/OverlaySymbolNames.h"
#include "platform/Strings.h"
#include "platform/Text.h"

namespace vorsett {

namespace {

bool isAtRoot(const SwitcherContentViewModel& model) {
    return model.breadcrumbTitles.empty() && !model.applicationFilterTitle &&
           !model.searchScopePresentation;
}

std::string scopeCountsText(const SwitcherContentViewModel& model) {
    if (isAtRoot(model)) {
        return {};
    }
    std::optional<ApplicationWindowCounts> counts = model.scopeApplicationCounts;
    if (!counts) {
        const WindowModel* window = model.highlightedWindow();
        if (window != nullptr && window->applicationBundleIdentifier) {
            auto entry = model.applicationCountsByBundleIdentifier.find(
                *window->applicationBundleIdentifier);
            if (entry != model.applicationCountsByBundleIdentifier.end()) {
                counts = entry->second;
            }
        }
    }
    if (!counts) {
        return {};
    }
    const bool windowOfTabs = (!model.isSearching && model.breadcrumbTitles.size() == 2) ||
                              (model.isSearching && model.searchScopePresentation &&
                               model.searchScopePresentation->kind == SearchScopeKind::window);
    if (windowOfTabs) {
        return tabCountText(counts->tabCount, false);
    }
    return joined(windowCountTexts(counts->windowCount, counts->tabCount), displaySeparator);
}

}  // namespace

ChromeBarPresentation ChromeBarPresentation::make(const SwitcherContentViewModel& model) {
    ChromeBarPresentation bar;
    const bool secure = model.secureInputEnabled;
    const bool searching = model.isSearching;
    bar.scopeTitle = vorsett::scopeTitle(model);
    bar.scopeTitleVisible = !secure;
    bar.backVisible = (searching && model.searchScopePresentation) ||
                      (!searching && !model.breadcrumbTitles.empty()) ||
                      model.applicationFilterTitle.has_value();
    bar.backAccessibilityLabel = localizedFormat("footer_parent_scope_tooltip", bar.scopeTitle);
    const bool root = !bar.backVisible && isAtRoot(model);
    if (root) {
        bar.scopeSymbolName = std::string(OverlaySymbolNames::rootScope);
    }
    bar.scopeIconVisible = !secure && !root && model.scopeApplicationIcon.has_value();
    bar.scopeCounts = scopeCountsText(model);
    bar.scopeCountsVisible = !searching && !secure && !bar.scopeCounts.empty();

    const std::string allWindows = localizedString("all_windows");
    bar.searchButtonSpokenTitle = bar.scopeTitle == allWindows
                                      ? localizedString("footer_search_action")
                                      : localizedFormat("overlay_search_scope", bar.scopeTitle);
    bar.searchButtonLabelTitle = localizedString("search_within_scope_hint");
    bar.searchButtonKeyHint = model.overlaySearchShortcut.displayString();
    bar.searchButtonAccessibilityLabel =
        bar.searchButtonSpokenTitle + " " + bar.searchButtonKeyHint;
    bar.searchButtonVisible = !searching && !secure;
    bar.searchFieldVisible = searching && !secure;
    bar.escapeVisible = searching && !secure;
    bar.clearVisible = searching && !secure && !model.searchQuery.empty();
    bar.placeholder = localizedString(
        model.searchScopePresentation ? "search_placeholder_application" : "search_placeholder");
    bar.searchFieldAccessibilityLabel =
        model.searchScopePresentation
            ? localizedFormat("search_within_accessibility", bar.scopeTitle)
            : localizedString("search_accessibility_label");

    bar.secureInputVisible = secure;
    bar.secureInputTitle = localizedFormat("search_secure_input_title", bar.scopeTitle);
    bar.secureInputMessage =
        searching ? localizedString("search_secure_input_fallback")
                  : localizedFormat("overlay_secure_input_fallback",
                                    model.secureInputOpeningShortcut.displayString());

    bar.menuAccessibilityLabel = localizedString(
        model.screenRecordingRequired ? "settings_screen_recording_required" : "menu_more");
    bar.permissionDotVisible = model.screenRecordingRequired;
    return bar;
}

ChromeHeaderPresentation ChromeHeaderPresentation::make(
    const std::optional<TargetHeaderPresentation>& header, const SwitcherContentViewModel& model,
    bool increaseContrast, bool hasGhostColor) {
    ChromeHeaderPresentation result;
    result.visible = header.has_value();
    if (header) {
        // Titles and application names come from other programs; the header
        // has one line for each.
        result.title = singleLine(header->title);
        result.subtitle = singleLine(targetHeaderSubtitleText(header->subtitle));
        result.chips = header->stateChips;
    }
    const SwitchTarget* target = model.highlightedTarget();
    const WindowModel* window = target ? targetWindow(*target) : nullptr;
    const ApplicationTarget* application = target ? targetApplication(*target) : nullptr;
    if (window != nullptr) {
        result.icon = window->applicationIcon;
    } else if (application != nullptr) {
        result.icon = application->application.icon;
    }
    if (target != nullptr && !increaseContrast) {
        const WindowState state = window ? window->state : application->application.state;
        const std::uint8_t fading =
            WindowState::minimizedBit | WindowState::hiddenBit | WindowState::screenTimeBit;
        if ((state.rawValue & fading) != 0) {
            result.iconOpacity = 0.5;
        }
    }
    const bool offersOpen = header && header->offersOpen();
    result.ghostVisible = offersOpen && !model.isSearching && hasGhostColor;

    // The open verb is always configured, shown or not.
    auto& open = result.open;
    open.visible = offersOpen && !model.isSearching;
    open.labelTitle = localizedString("target_open");
    const std::string childScope = localizedString("footer_child_scope_shortcut");
    open.keyHint = model.overlayGroupToggleShortcut
                       ? model.overlayGroupToggleShortcut->displayString()
                       : childScope;
    open.compactKeyHint = childScope;
    open.accessibilityLabel = open.labelTitle + " " + *open.keyHint;
    open.toolTip = open.accessibilityLabel;

    std::optional<TargetHeaderVerb> rowsVerb;
    if (header) {
        for (const auto& verb : header->verbs) {
            if (verb.kind != TargetHeaderVerb::Kind::open) {
                rowsVerb = verb;
                break;
            }
        }
    }
    auto& rows = result.rows;
    rows.visible = rowsVerb.has_value() && !model.isSearching;
    if (rowsVerb) {
        using Level = ApplicationLevel;
        rows.labelTitle = targetHeaderVerbTitle(*rowsVerb);
        if (model.overlayRowsShortcut) {
            rows.keyHint = model.overlayRowsShortcut->displayString();
        }
        rows.accessibilityLabel =
            rows.keyHint ? rows.labelTitle + " " + *rows.keyHint : rows.labelTitle;
        std::string applicationName;
        std::optional<std::string> bundle;
        if (window != nullptr) {
            applicationName = window->applicationName;
            bundle = window->applicationBundleIdentifier;
        } else if (application != nullptr) {
            applicationName = application->application.name;
            bundle = application->application.bundleIdentifier;
        }
        Level next = Level::application;
        if (rowsVerb->level == Level::application) {
            next = Level::windows;
        } else if (rowsVerb->level == Level::windows && bundle) {
            auto counts = model.applicationCountsByBundleIdentifier.find(*bundle);
            if (counts != model.applicationCountsByBundleIdentifier.end() &&
                counts->second.tabCount > 0) {
                next = Level::tabs;
            }
        }
        rows.toolTip = localizedFormat("footer_rows_tooltip", applicationName,
                                       AppSettings::localizedTitle(rowsVerb->level),
                                       AppSettings::localizedTitle(next));
    }
    return result;
}

ChromeHeaderSpeech chromeHeaderSpeech(const std::string& title, const std::string& subtitle,
                                      bool subtitleHidden,
                                      const std::vector<WindowStatusPresentation>& states,
                                      bool statesAreOmitted) {
    std::string identity = title;
    // A shown subtitle speaks for itself.
    if (subtitleHidden && !subtitle.empty()) {
        identity += std::string(displaySeparator) + subtitle;
    }
    const std::string spoken = spokenStates(states);
    ChromeHeaderSpeech speech;
    speech.headerLabel =
        spoken.empty() ? identity
                       : localizedFormat("overlay_header_states_accessibility", identity, spoken);
    speech.titleLabel = statesAreOmitted ? speech.headerLabel : identity;
    return speech;
}

}  // namespace vorsett
