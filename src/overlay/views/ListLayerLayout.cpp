#include "overlay/views/ListLayerLayout.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "overlay/views/PreviewColumn.h"

namespace vorsett {

namespace {

Rect movedBy(const Rect& rect, double dx, double dy) {
    return Rect{rect.minX() + dx, rect.minY() + dy, rect.width(), rect.height()};
}

// Rounds half away from zero, as badge sides are whole points.
double roundedSide(double value) {
    return std::round(value);
}

bool isHighlighted(const SwitcherContentViewModel& model, const SwitchTarget& target) {
    const SwitchTarget* highlighted = model.highlightedTarget();
    return highlighted != nullptr && targetIdentity(*highlighted) == targetIdentity(target);
}

}  // namespace

double stateOpacity(WindowState state, bool increaseContrast) {
    return (state.rawValue & fadedStateMask) != 0 && !increaseContrast ? 0.5 : 1.0;
}

WindowState targetState(const SwitchTarget& target) {
    if (const WindowModel* window = targetWindow(target)) {
        return window->state;
    }
    return targetApplication(target)->application.state;
}

std::vector<WorkspaceBadgePlacement> workspaceBadgePlacements(
    const Rect& listFrame, const SwitcherContentViewModel& model,
    const std::vector<VisibleRow>& visibleRows, bool increaseContrast) {
    std::vector<WorkspaceBadgePlacement> placements;
    for (const VisibleRow& row : visibleRows) {
        if (row.index < 0 || row.index >= static_cast<std::int64_t>(model.targets.size())) {
            continue;
        }
        const SwitchTarget& target = model.targets[static_cast<std::size_t>(row.index)];
        const WindowModel* window = targetWindow(target);
        // A profile's symbol takes the badge's place, and applications have none.
        if (window == nullptr || !window->workspaceIcon ||
            (window->profile && window->profile->symbolName)) {
            continue;
        }
        const double base = isHighlighted(model, target) ? 28 : 24;
        const double centreX = row.rect.minX() + 8 + (model.showsGroupedScopeTree ? 14 : 0) + 16;
        const double centreY = row.rect.midY();
        const Rect icon{centreX - base / 2, centreY - base / 2, base, base};
        const double side = roundedSide(base * 0.62);
        const Rect square{icon.maxX() - side + 3, icon.maxY() - side + 3, side, side};
        const Rect inner = square.insetBy(1, 1);
        if (!inner.intersects(listFrame)) {
            continue;
        }
        WorkspaceBadgePlacement placement;
        placement.identity = window->identity;
        placement.image = window->workspaceIcon;
        placement.badgeSquare = square;
        placement.viewFrame = movedBy(inner, -listFrame.minX(), -listFrame.minY());
        placement.imageCornerRadius = side * 0.22 - 1;
        placement.imageOpacity = stateOpacity(window->state, increaseContrast);
        placements.push_back(std::move(placement));
    }
    return placements;
}

std::optional<Rect> liftFrame(const SwitcherContentViewModel& model, const Rect& listFrame) {
    if (model.highlightedTarget() == nullptr) {
        return std::nullopt;
    }
    const Rect row = model.rowFrame(model.highlightedIndex(), listFrame);
    const double inset = model.theme == OverlayTheme::native ? 2 : 0;
    return Rect{row.minX(), row.minY() + inset, row.width(),
                std::max(0.0, row.height() - 2 * inset)};
}

std::optional<Color> scopeListSurfaceColor(const SwitcherContentViewModel& model,
                                           const OverlayThemeTokens& tokens) {
    if (!model.showsRail || model.targets.empty()) {
        return std::nullopt;
    }
    return tokens.scopeListSurface;
}

Rect scopeListSurfaceFrame(const Rect& railFrame, const Rect& listFrame, bool showsPreviewColumn,
                           double boundsMaxX) {
    const double right = showsPreviewColumn ? listFrame.maxX() + 8 : boundsMaxX;
    return Rect{railFrame.maxX(), railFrame.minY(), std::max(0.0, right - railFrame.maxX()),
                railFrame.height()};
}

TargetLiftPresentation targetLift(const SwitcherContentViewModel& model, const Rect& listFrame,
                                  const OverlayThemeTokens& tokens, bool increaseContrast) {
    TargetLiftPresentation lift;
    const std::optional<Rect> frame = liftFrame(model, listFrame);
    if (model.showsPreviewColumn || !frame || !frame->intersects(listFrame)) {
        return lift;
    }
    // A theme without a lift shadow marks the row in its drawing instead.
    if (!tokens.liftShadow) {
        lift.targetFrame = movedBy(*frame, -listFrame.minX(), -listFrame.minY());
        return lift;
    }
    lift.isShown = true;
    lift.targetFrame = movedBy(*frame, -listFrame.minX(), -listFrame.minY());
    lift.fill = tokens.selectionFill;
    lift.cornerRadius = tokens.targetMark == OverlayThemeTokens::TargetMark::tab ? 12 : 8;
    if (increaseContrast) {
        lift.borderColor = tokens.outline;
        lift.borderWidth = 1;
    }
    lift.shadow = tokens.liftShadow;
    return lift;
}

std::optional<Rect> previewStackCardFrame(const SwitcherContentViewModel& model) {
    const Rect image = previewImageFrame(model);
    const SwitchTarget* highlighted = model.highlightedTarget();
    if (image.isEmpty() || highlighted == nullptr || !model.hasChildren(*highlighted)) {
        return std::nullopt;
    }
    return image;
}

PreviewFallback previewFallback(
    const SwitcherContentViewModel& model, const OverlayThemeTokens& tokens, bool increaseContrast,
    const std::function<bool(const std::string&)>& profileSymbolExists) {
    PreviewFallback fallback;
    fallback.applies = model.showsPreviewColumn && previewImageFrame(model).isEmpty();
    const SwitchTarget* highlighted = model.highlightedTarget();
    const WindowModel* window = highlighted != nullptr ? targetWindow(*highlighted) : nullptr;
    if (fallback.applies && window != nullptr) {
        if (window->workspaceIcon) {
            fallback.identity = PreviewFallback::Identity::workspace;
            fallback.workspaceImage = window->workspaceIcon;
        } else if (window->profile && window->profile->symbolName &&
                   (!profileSymbolExists || profileSymbolExists(*window->profile->symbolName))) {
            fallback.identity = PreviewFallback::Identity::profile;
            fallback.profileSymbolName = window->profile->symbolName;
        }
    }
    const bool hasIdentity = fallback.identity != PreviewFallback::Identity::none;
    const Rect content = previewContentRect(model.overlayLayout().previewRegionFrame());
    // The icon alone is centred; with the square beside it the pair is.
    fallback.iconFrame =
        Rect{content.midX() - (hasIdentity ? 78 : 36), content.midY() - 36, 72, 72};
    if (fallback.applies && highlighted != nullptr) {
        fallback.icon = window != nullptr ? window->applicationIcon
                                          : targetApplication(*highlighted)->application.icon;
    }
    fallback.opacity =
        highlighted != nullptr ? stateOpacity(targetState(*highlighted), increaseContrast) : 1.0;
    if (hasIdentity) {
        fallback.squareFrame = Rect{fallback.iconFrame.maxX() + 12, content.midY() - 36, 72, 72};
        const Color base = tokens.sheet.alpha == 0 ? tokens.wash : tokens.sheet;
        fallback.squareColor = base.withAlpha(base.alpha * fallback.opacity);
        fallback.squareBorderColor =
            tokens.hairline.withAlpha(tokens.hairline.alpha * fallback.opacity);
        fallback.squareBorderWidth = 0.5;
    }
    const bool isWorkspace = fallback.identity == PreviewFallback::Identity::workspace;
    fallback.squareCornerRadius = isWorkspace ? 72 * 0.22 : 36;
    if (isWorkspace) {
        fallback.identityImageFrame = Rect{0, 0, 72, 72};
        fallback.identityImageCornerRadius = 72 * 0.22;
    } else if (hasIdentity) {
        fallback.identityImageFrame = Rect{0, 0, 72, 72}.insetBy(72 * 0.14, 72 * 0.14);
    }
    return fallback;
}

OverflowCues overflowCues(const SwitcherContentViewModel& model, const Rect& listFrame,
                          const VisibleListItems& items, const OverlayThemeTokens& tokens,
                          bool increaseContrast) {
    std::vector<Rect> frames;
    for (const auto& row : items.rows) {
        frames.push_back(row.rect);
    }
    for (const auto& header : items.headers) {
        frames.push_back(header.rect);
    }
    OverflowCues cues;
    cues.top = Rect{listFrame.minX(), listFrame.minY(), listFrame.width(), 0};
    const Rect* topmost = nullptr;
    const Rect* lowest = nullptr;
    for (const Rect& frame : frames) {
        if (topmost == nullptr || frame.minY() < topmost->minY()) {
            topmost = &frame;
        }
        if (lowest == nullptr || frame.maxY() > lowest->maxY()) {
            lowest = &frame;
        }
    }
    if (topmost != nullptr) {
        const Rect cut = topmost->intersection(listFrame);
        if (cut.height() > 0 && topmost->minY() < listFrame.minY() &&
            listFrame.minY() < topmost->maxY()) {
            cues.top.size.height = std::min(28.0, cut.height());
        }
    }
    const OverlayLayout layout = model.overlayLayout();
    const bool moreBelow =
        layout.listScrollOffset + listFrame.height() < layout.listContentHeight();
    cues.bottom = edgeBandFrame(lowest != nullptr ? std::optional<Rect>(*lowest) : std::nullopt,
                                moreBelow, listFrame);
    if (const std::optional<Color> surface = scopeListSurfaceColor(model, tokens)) {
        cues.color = *surface;
        cues.opacity = 1;
    } else {
        cues.color = tokens.wash;
        cues.opacity = tokens.washOpacity;
    }
    cues.ruleColor = tokens.outline;
    cues.usesRule = increaseContrast;
    return cues;
}

}  // namespace vorsett
