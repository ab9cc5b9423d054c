#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "overlay/theme/OverlayHeaderLayout.h"
#include "overlay/theme/OverlayLayout.h"
#include "platform/Geometry.h"

namespace vorsett {

// The chrome's search bar: the frames of its parts for one state of the
// overlay, in the chrome's flipped coordinates.
struct ChromeBarInput {
    OverlayLayout layout;
    double chromeWidth = 0;
    bool isSearching = false;
    bool secureInputEnabled = false;
    // The scope's application icon is shown in the scope token.
    bool showsScopeIcon = false;
    double scopeTitleWidth = 0;
    // Empty counts leave their label where it was.
    bool hasScopeCounts = false;
    double scopeCountsWidth = 0;
    double searchButtonSidePadding = 10;
};

struct ChromeBarLayout {
    static constexpr double barHeight = 52;
    // Below this width the search surface has no room for its close button.
    static constexpr double closeButtonMinimumSurfaceWidth = 280;

    Rect hairline;
    Rect menuButton;
    Rect permissionDot;
    Rect backButton;
    Rect scopeSymbol;
    Rect searchSurface;
    Rect focusRing;
    Rect scopeTokenSurface;
    Rect searchSymbol;
    Rect scopeTitle;
    // The parts of one state only; the others keep their frames.
    std::optional<Rect> secureInputSymbol;
    std::optional<Rect> secureInputTitle;
    std::optional<Rect> secureInputMessage;
    std::optional<Rect> escapeButton;
    bool escapeButtonFits = true;
    std::optional<Rect> clearSearchButton;
    std::optional<Rect> searchField;
    std::optional<Rect> searchButton;
    std::optional<double> searchButtonMaximumTextWidth;
    std::optional<Rect> scopeCounts;
    bool scopeCountsFit = true;

    // `clearButtonShown`: the clear button is visible (the query is not
    // empty), so the field ends at it.
    static ChromeBarLayout make(const ChromeBarInput& input, bool clearButtonShown);
};

// One verb button of the header as the fitting sees it.
struct HeaderVerbInput {
    double fullWidth = 0;
    double compactWidth = 0;
};

struct HeaderFittingInput {
    Rect headerFrame;
    bool showsPreview = false;
    // The left edge of the list rows' text column.
    double rowTextLeft = 0;
    bool showsBadge = false;
    // The visible verbs, open before rows.
    std::vector<HeaderVerbInput> verbs;
    // The full width of each state chip shown.
    std::vector<double> chipWidths;
    // The folded chip's width for all chips but the first.
    double foldedWidth = 0;
    double titleWidth = 0;
    double subtitleWidth = 0;
    double chipLabelTopInset = 0;
};

// Fits the header's verbs and chips into its width: verbs turn compact, then
// chips fold behind the first, turn symbol-only, verbs are squeezed, and
// last the chips are dropped (their states then go into the title's spoken
// label).
OverlayHeaderLayout fitHeader(const HeaderFittingInput& input);

// Verb widths from measured titles: the full width leaves room for a leading
// symbol; the compact one is never below 24.
HeaderVerbInput headerVerbWidths(double fullTitleWidth, bool hasSymbolAndTitle,
                                 double compactTitleWidth);

}  // namespace vorsett
