#pragma once

#include <optional>
#include <vector>

#include "overlay/theme/OverlayThemeTokens.h"
#include "platform/Color.h"
#include "platform/Geometry.h"

namespace vorsett {

// The colour decisions of the mist controls of the program's own windows,
// apart from their drawing.

// The kinds of status badge (and of the symbol tiles of setup steps).
enum class MistBadgeStyle { required, optional, setupTip, allowed };

// A badge style's opaque tint.
Color mistBadgeStyleColor(MistBadgeStyle style, bool isDark);

// A hover button's fill: pressed, hovered or resting while enabled; always
// resting while disabled.
Color mistStateFill(const OverlayThemeTokens& tokens, bool isEnabled, bool isPressed,
                    bool pointerIsInside);

// A hover button's text colours; they follow the pointer even while disabled.
OverlayThemeTokens::ControlTextColors mistTextColors(const OverlayThemeTokens& tokens,
                                                     bool isPressed, bool pointerIsInside);

// The opacity of a button: dimmed while disabled.
constexpr double mistControlAlpha(bool isEnabled) {
    return isEnabled ? 1.0 : 0.45;
}

struct MistBadgeAppearance {
    Color background;
    Color labelColor;
    // Only an `allowed` badge shows a check mark, and its label moves right of it.
    bool showsCheckmark = false;
    double labelLeading = 7;
    Color tint;

    friend bool operator==(const MistBadgeAppearance&, const MistBadgeAppearance&) = default;
};

MistBadgeAppearance mistBadgeAppearance(const OverlayThemeTokens& tokens, MistBadgeStyle style);

// What a mist window shows behind its content: the wash laid over the
// window's own colour.
Color mistWindowSurface(const OverlayThemeTokens& tokens, const Color& window);

// What a badge's label is drawn on, wherever the badge sits: its fill over
// a plain window of the colour `window` and over a mist window's surface.
// Its label reads on each of them.
std::vector<Color> mistBadgeBackdrops(const OverlayThemeTokens& tokens,
                                      const MistBadgeAppearance& appearance, const Color& window);

// What the toggle switch draws in `bounds`.
struct MistSwitchDrawing {
    Rect track;
    double trackRadius = 0;
    Color trackFill;
    // The track's 1 pt outline, when it has one.
    std::optional<Color> trackStroke;
    Rect knob;

    friend bool operator==(const MistSwitchDrawing&, const MistSwitchDrawing&) = default;
};

MistSwitchDrawing mistSwitchDrawing(const Rect& bounds, bool isOn,
                                    const OverlayThemeTokens& tokens);

// How a setup step row looks, lifted (the current step) or not.
struct MistStepAppearance {
    Color background;
    double borderWidth = 0;
    Color borderColor;
    // The shadow of a lifted step: its opaque colour, opacity, blur radius
    // and offset (y upward); opacity 0 means no shadow.
    Color shadowColor = Color::black();
    double shadowOpacity = 0;
    double shadowRadius = 0;
    Size shadowOffset;
    Color tint;
    Color tileColor;
    Color titleColor;
    Color descriptionColor;
    Color actionStatusColor;

    friend bool operator==(const MistStepAppearance&, const MistStepAppearance&) = default;
};

MistStepAppearance mistStepAppearance(const OverlayThemeTokens& tokens, bool isLifted,
                                      MistBadgeStyle symbolStyle);

}  // namespace vorsett
