#include "overlay/views/OverlayRailGeometry.h"

#include <algorithm>
#include <cmath>

#include "overlay/theme/ColorArithmetic.h"

namespace vorsett::rail {

namespace {

// Below this luminance a ghost card would vanish into a dark panel.
constexpr double darkGhostLuminance = 0.08;
constexpr Color darkGhostSubstitute = Color::rgb8(128, 152, 181);
constexpr double tabCornerRadius = 10;
constexpr double tabFlare = 10;

// Whether `inner` lies wholly inside `outer`; nothing lies inside an empty
// rectangle.
bool containsRect(const Rect& outer, const Rect& inner) {
    if (outer.width() <= 0 || outer.height() <= 0) {
        return false;
    }
    return inner.minX() >= outer.minX() && inner.maxX() <= outer.maxX() &&
           inner.minY() >= outer.minY() && inner.maxY() <= outer.maxY();
}

}  // namespace

double iconSide(const std::optional<OverlayRailSnapshot::Slot>& slot, bool isCurrent) {
    if (slot) {
        return slot->iconFrame.width();
    }
    return isCurrent ? currentIconSide : defaultIconSide;
}

ButtonFrames buttonFrames(const std::optional<OverlayRailSnapshot::Slot>& slot, std::int64_t index,
                          bool isCurrent, double railWidth) {
    ButtonFrames frames;
    if (slot) {
        frames.rowFrame = slot->rowFrame;
        frames.iconFrame = slot->iconFrame;
    } else {
        frames.rowFrame = {0, fallbackTopInset + fallbackSlotHeight * static_cast<double>(index),
                           railWidth, fallbackSlotHeight};
        const double side = iconSide(std::nullopt, isCurrent);
        frames.iconFrame = {iconColumnX + (iconColumnWidth - side) / 2,
                            frames.rowFrame.midY() - side / 2, side, side};
    }
    const double width = std::max(0.0, railWidth - 16);
    frames.buttonFrame = {frames.iconFrame.midX() - width / 2, frames.rowFrame.minY(), width,
                          frames.rowFrame.height()};
    return frames;
}

double contentHeight(const std::optional<OverlayRailSnapshot>& snapshot, std::size_t buttonCount) {
    if (snapshot) {
        return snapshot->contentHeight;
    }
    return fallbackSlotHeight * static_cast<double>(buttonCount) + 2 * fallbackTopInset;
}

ScrollDecision scrollDecision(const ScrollInput& input) {
    if (input.appliesInitialScrollOffset && input.snapshotOffset) {
        return {*input.snapshotOffset, true};
    }
    // While a snapshot is stored the rail stays where the user put it.
    if (input.snapshotOffset) {
        return {};
    }
    if (!input.keepsCurrentTargetVisible && !input.sizeChanged) {
        return {};
    }
    if (!input.currentIndex || *input.currentIndex < 0 ||
        static_cast<std::size_t>(*input.currentIndex) >= input.buttonCount) {
        return {};
    }
    const Rect& visible = input.visibleRect;
    const Rect comfortable{visible.minX(), visible.minY() + visibilityMargin, visible.width(),
                           visible.height() - 2 * visibilityMargin};
    const Rect& button = input.currentButtonFrame;
    if (containsRect(comfortable, button) || input.railHeight >= input.contentHeight) {
        return {};
    }
    const double centred = std::max(0.0, button.midY() - input.railHeight / 2);
    return {std::min(input.contentHeight - input.railHeight, centred), false};
}

double scrolledOffset(double offset, double delta, double railHeight, double contentHeight) {
    const double maximum = std::max(0.0, contentHeight - railHeight);
    return std::clamp(offset - delta, 0.0, maximum);
}

OverflowCues overflowCues(const std::vector<CueButton>& buttons, const Rect& visible,
                          double railWidth, double railHeight, double documentHeight) {
    double topHeight = 1;
    for (const CueButton& button : buttons) {
        if (!button.isHidden && button.frame.minY() < visible.minY() &&
            visible.minY() < button.frame.maxY()) {
            topHeight = std::min(button.frame.maxY() - visible.minY(), railHeight);
            break;
        }
    }
    double bottomHeight = 1;
    for (const CueButton& button : buttons) {
        if (!button.isHidden && button.frame.minY() < visible.maxY() &&
            visible.maxY() < button.frame.maxY()) {
            bottomHeight = std::min(visible.maxY() - button.frame.minY(), railHeight);
            break;
        }
    }
    const double width = std::max(0.0, railWidth - 1);
    OverflowCues cues;
    cues.top = {{0, 0, width, topHeight}, visible.minY() > 0.5};
    cues.bottom = {{0, std::max(0.0, railHeight - bottomHeight), width, bottomHeight},
                   visible.maxY() < documentHeight - 0.5};
    return cues;
}

std::optional<Rect> tabFrame(bool joinsList, std::optional<std::int64_t> currentIndex,
                             const std::vector<CueButton>& buttons, double scrollOffset,
                             const Rect& railBounds) {
    if (!joinsList || !currentIndex || *currentIndex < 0 ||
        static_cast<std::size_t>(*currentIndex) >= buttons.size()) {
        return std::nullopt;
    }
    const CueButton& button = buttons[static_cast<std::size_t>(*currentIndex)];
    if (button.isHidden) {
        return std::nullopt;
    }
    const Rect& b = button.frame;
    return Rect{b.minX(), b.minY() - scrollOffset, railBounds.maxX() - b.minX(), b.height()};
}

OverlayPath railTabPath(const Rect& tab, const Rect& bounds) {
    const double x = bounds.maxX();
    const bool inside = bounds.minY() <= tab.minY() && tab.maxY() <= bounds.maxY();
    const double flare = inside ? tabFlare : 0;
    const double above = tab.minY() - bounds.minY();
    const double below = bounds.maxY() - tab.maxY();
    const double t = above >= 0 ? std::min(above, flare) : 0;
    const double u = below >= 0 ? std::min(below, flare) : 0;
    const double r = tabCornerRadius;
    const double k = r * quarterCircleControl;

    OverlayPath path;
    path.moveTo({x, tab.minY() - t});
    if (t > 0) {
        path.curveTo({x - t, tab.minY()}, {x, tab.minY() - t}, {x, tab.minY()});
    }
    path.lineTo({tab.minX() + r, tab.minY()});
    path.curveTo({tab.minX(), tab.minY() + r}, {tab.minX() + r - k, tab.minY()},
                 {tab.minX(), tab.minY() + r - k});
    path.lineTo({tab.minX(), tab.maxY() - r});
    path.curveTo({tab.minX() + r, tab.maxY()}, {tab.minX(), tab.maxY() - r + k},
                 {tab.minX() + r - k, tab.maxY()});
    path.lineTo({x - u, tab.maxY()});
    if (u > 0) {
        path.curveTo({x, tab.maxY() + u}, {x, tab.maxY()}, {x, tab.maxY() + u});
    }
    path.close();
    return path;
}

double badgeSide(double iconSide) {
    return std::round(0.62 * iconSide);
}

ButtonParts buttonParts(const Rect& icon, bool workspaceBadge) {
    const double s = icon.width();
    const double b = badgeSide(s);
    ButtonParts parts;
    parts.ghostFrame = {icon.midX() - 0.36 * s, icon.minY() - 2, 0.72 * s, 0.72 * s};
    parts.markFrame = {icon.midX() - 19, icon.midY() - 19, 38, 38};
    parts.badgeFrame = {icon.maxX() - b + 3, icon.maxY() - b + 3, b, b};
    parts.badgeCornerRadius = workspaceBadge ? 0.22 * b : b / 2;
    const double inset = workspaceBadge ? 1 : 0.14 * b;
    if (b - 2 * inset >= 0) {
        parts.badgeImageFrame = {inset, inset, b - 2 * inset, b - 2 * inset};
    }
    parts.badgeImageCornerRadius = workspaceBadge ? 0.22 * b - 1 : 0;
    return parts;
}

Color ghostColor(const Color& base, bool isDark, bool increaseContrast) {
    Color color = base;
    if (isDark && relativeLuminance(color) < darkGhostLuminance) {
        color = darkGhostSubstitute;
    }
    return color.withAlpha(increaseContrast ? 0.8 : 0.55);
}

}  // namespace vorsett::rail
