#pragma once

#include <optional>
#include <string>
#include <vector>

#include "overlay/views/SwitcherContentViewModel.h"

namespace vorsett {

// The search bar as one state of the overlay shows it: what is visible and
// what each part says. The chrome widget only applies it.
struct ChromeBarPresentation {
    std::string scopeTitle;
    bool scopeTitleVisible = true;
    bool backVisible = false;
    std::string backAccessibilityLabel;
    // The root scope's symbol; absent away from the root.
    std::optional<std::string> scopeSymbolName;
    bool scopeIconVisible = false;
    std::string scopeCounts;
    bool scopeCountsVisible = false;

    bool searchButtonVisible = false;
    std::string searchButtonSpokenTitle;
    std::string searchButtonLabelTitle;
    std::string searchButtonKeyHint;
    std::string searchButtonAccessibilityLabel;
    bool searchFieldVisible = false;
    bool escapeVisible = false;
    bool clearVisible = false;
    std::string placeholder;
    std::string searchFieldAccessibilityLabel;

    bool secureInputVisible = false;
    std::string secureInputTitle;
    std::string secureInputMessage;

    std::string menuAccessibilityLabel;
    bool permissionDotVisible = false;

    static ChromeBarPresentation make(const SwitcherContentViewModel& model);

    friend bool operator==(const ChromeBarPresentation&, const ChromeBarPresentation&) = default;
};

// One verb button of the header.
struct ChromeVerbPresentation {
    bool visible = false;
    std::string labelTitle;
    std::optional<std::string> keyHint;
    std::optional<std::string> compactKeyHint;
    std::string accessibilityLabel;
    std::string toolTip;

    friend bool operator==(const ChromeVerbPresentation&, const ChromeVerbPresentation&) = default;
};

// The header's content for the highlighted target.
struct ChromeHeaderPresentation {
    bool visible = false;
    std::string title;
    std::string subtitle;
    // Faded for a minimized, hidden or Screen Time window unless contrast is
    // increased.
    double iconOpacity = 1;
    std::optional<IconHandle> icon;
    bool ghostVisible = false;
    ChromeVerbPresentation open;
    ChromeVerbPresentation rows;
    std::vector<WindowStatusPresentation> chips;

    static ChromeHeaderPresentation make(const std::optional<TargetHeaderPresentation>& header,
                                         const SwitcherContentViewModel& model,
                                         bool increaseContrast, bool hasGhostColor);

    friend bool operator==(const ChromeHeaderPresentation&,
                           const ChromeHeaderPresentation&) = default;
};

// The header's spoken texts once its fitting is known: the label of the
// header (and of its icon), and the label of its title.
struct ChromeHeaderSpeech {
    std::string headerLabel;
    std::string titleLabel;
};

ChromeHeaderSpeech chromeHeaderSpeech(const std::string& title, const std::string& subtitle,
                                      bool subtitleHidden,
                                      const std::vector<WindowStatusPresentation>& states,
                                      bool statesAreOmitted);

}  // namespace vorsett
