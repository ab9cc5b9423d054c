#include "overlay/views/OverlayChromeLayout.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace vorsett {

ChromeBarLayout ChromeBarLayout::make(const ChromeBarInput& input, bool clearButtonShown) {
    ChromeBarLayout bar;
    const auto& geometry = input.layout.geometry;
    const double panelWidth = input.layout.showsPreview
                                  ? geometry.listWidth + geometry.previewWidth + 48
                                  : geometry.listWidth + 132;
    const Rect barRect{16, 0, panelWidth - 32, barHeight};
    bar.hairline = {0, 51, input.chromeWidth, 1};
    bar.menuButton = {barRect.maxX() - 30, 11, 30, 30};
    bar.permissionDot = {bar.menuButton.maxX() - 8, bar.menuButton.minY() + 2, 6, 6};
    const double trailingLimit = bar.menuButton.minX() - 10;
    bar.backButton = {barRect.minX(), 12, 24, 28};
    bar.scopeSymbol = {barRect.minX() + 4, 18, 16, 16};

    const double x0 = barRect.minX() + 32;
    const double free = std::max(trailingLimit - x0, 0.0);
    // While browsing the surface stops where the preview column begins, or at
    // a comfortable reading width without one.
    const double browsing =
        input.layout.showsPreview
            ? std::max(std::min(input.layout.listFrame().maxX() + 8, trailingLimit) - x0, 0.0)
            : std::min(free, 450.0);
    const double surfaceWidth = (input.isSearching || input.secureInputEnabled) ? free : browsing;
    bar.searchSurface = {x0, 10, surfaceWidth, 32};
    bar.focusRing = bar.searchSurface.insetBy(-3, -3);

    // The token keeps its browsing size when a search widens the surface.
    const double symbolSlot = input.showsScopeIcon ? 22 : 0;
    const double titleWidth =
        std::min(std::max(0.45 * browsing - symbolSlot, 24.0), input.scopeTitleWidth + 8);
    bar.scopeTokenSurface = {x0 + 6, 14, symbolSlot + titleWidth + 6, 24};
    bar.searchSymbol = {bar.scopeTokenSurface.minX() + 4, 18, 16, 16};
    bar.scopeTitle = {bar.scopeTokenSurface.minX() + 3 + symbolSlot, 16, titleWidth, 20};

    const Rect& surface = bar.searchSurface;
    if (input.secureInputEnabled) {
        bar.secureInputSymbol = Rect{x0 + 9, 18, 16, 16};
        const double x = bar.secureInputSymbol->maxX() + 7;
        const double w = std::max(surface.maxX() - x - 7, 0.0);
        bar.secureInputTitle = Rect{x, 11, w, 15};
        bar.secureInputMessage = Rect{x, 26, w, 15};
    } else if (input.isSearching) {
        const double x = bar.scopeTokenSurface.maxX() + 7;
        bar.escapeButtonFits = surface.width() >= closeButtonMinimumSurfaceWidth;
        bar.escapeButton = Rect{surface.maxX() - 34, 14, 30, 24};
        const double r = bar.escapeButtonFits ? bar.escapeButton->minX() : surface.maxX() - 5;
        bar.clearSearchButton = Rect{r - 25, 14, 24, 24};
        const double fieldEnd = clearButtonShown ? bar.clearSearchButton->minX() : r;
        bar.searchField = Rect{x, 16, std::max(fieldEnd - x - 4, 0.0), 22};
    } else {
        const double x = bar.scopeTokenSurface.maxX() + 7;
        const double w = std::max(surface.maxX() - x - 4, 0.0);
        bar.searchButtonMaximumTextWidth = std::max(w - 2 * input.searchButtonSidePadding, 0.0);
        bar.searchButton = Rect{x, 12, w, 28};
        if (input.hasScopeCounts) {
            const double needed = input.scopeCountsWidth + 10;
            const double room = std::max(trailingLimit - bar.searchButton->maxX() - 12, 0.0);
            const double given = std::min(room, needed);
            bar.scopeCounts = Rect{bar.searchButton->maxX() + 12, 17, given, 18};
            // Cut counts are useless; short ones go as soon as they are cut.
            bar.scopeCountsFit = given >= std::min(needed, 50.0);
        }
    }
    return bar;
}

HeaderVerbInput headerVerbWidths(double fullTitleWidth, bool hasSymbolAndTitle,
                                 double compactTitleWidth) {
    return {fullTitleWidth + 18 + (hasSymbolAndTitle ? 22 : 0),
            std::max(compactTitleWidth + 18, 24.0)};
}

OverlayHeaderLayout fitHeader(const HeaderFittingInput& input) {
    const Rect& h = input.headerFrame;
    OverlayHeaderLayout layout;
    const double top = h.minY() + std::max((h.height() - 80) / 2, 0.0);
    const double base = input.showsPreview ? h.minX() + 36 : input.rowTextLeft - 2;
    const double textLeft = input.showsBadge ? base + 36 : base;
    const double textWidth = std::max(h.maxX() - textLeft, 0.0);

    const double available = std::max(h.width(), 0.0);
    const auto verbCount = static_cast<std::int64_t>(input.verbs.size());
    const auto chipCount = static_cast<std::int64_t>(input.chipWidths.size());
    std::vector<double> verbs;
    for (const auto& verb : input.verbs) {
        verbs.push_back(verb.fullWidth);
    }
    std::vector<double> chips = input.chipWidths;
    std::int64_t folded = 0;
    auto sum = [](const std::vector<double>& widths) {
        return std::accumulate(widths.begin(), widths.end(), 0.0);
    };
    auto remaining = [&] { return OverlayHeaderLayout::remainingWidth(verbs, available, 6); };
    auto required = [&] {
        return OverlayHeaderLayout::requiredWidth(chips, folded, 4, input.foldedWidth);
    };

    double total = sum(verbs) + sum(chips);
    if (verbCount > 0) {
        total += 6 * static_cast<double>(verbCount - 1);
    }
    if (chipCount > 0) {
        total += 4 * static_cast<double>(chipCount - 1);
    }
    if (verbCount > 0 && chipCount > 0) {
        total += 6;
    }
    if (verbCount > 0 && available < total) {
        layout.verbsAreCompact = true;
        for (std::size_t i = 0; i < verbs.size(); ++i) {
            verbs[i] = input.verbs[i].compactWidth;
        }
    }
    if (chipCount >= 2 && remaining() < sum(chips) + 4 * static_cast<double>(chipCount - 1)) {
        folded = chipCount - 1;
        chips.resize(1);
    }
    if (remaining() < required() && !chips.empty()) {
        std::fill(chips.begin(), chips.end(), 14.0);
        layout.chipsAreCompact = true;
    }
    layout.compactVerbSidePadding = 9;
    if (remaining() < required() && layout.verbsAreCompact) {
        for (std::size_t i = 0; i < verbs.size(); ++i) {
            verbs[i] = std::max(input.verbs[i].compactWidth - 10, 24.0);
        }
        layout.compactVerbSidePadding = 4;
    }
    if (remaining() < required()) {
        chips.clear();
        folded = 0;
        layout.statesAreOmitted = true;
    }
    layout.hasUnresolvedChipOverflow = remaining() < required();

    layout.iconFrame = {h.minX(), top + 8, 28, 28};
    if (input.showsBadge) {
        layout.identityBadgeFrame = Rect{h.minX() + 36, top + 8, 28, 28};
    }
    layout.titleFrame = {textLeft, top + 2, std::min(textWidth, input.titleWidth + 10), 20};
    layout.titleIsTruncated = textWidth < input.titleWidth + 10;
    layout.subtitleFrame = {textLeft, top + 24, textWidth, 18};
    layout.subtitleIsTruncated = textWidth < std::ceil(input.subtitleWidth);
    double right = h.maxX();
    layout.verbFrames.resize(verbs.size());
    for (std::size_t i = verbs.size(); i-- > 0;) {
        layout.verbFrames[i] = {right - verbs[i], top + 50, verbs[i], 24};
        right = layout.verbFrames[i].minX() - 6;
    }
    double x = h.minX();
    for (double width : chips) {
        layout.chipFrames.push_back({x, top + 52.5, width, 19});
        x += width + 4;
    }
    if (folded >= 1) {
        layout.foldedChipFrame = Rect{x, top + 52.5, input.foldedWidth, 19};
    }
    layout.foldedChipCount = folded;
    layout.chipLabelTopInset = input.chipLabelTopInset;
    return layout;
}

}  // namespace vorsett
