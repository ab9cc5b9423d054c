#include "overlay/theme/MistControlStyle.h"

#include <algorithm>

#include "overlay/theme/ColorArithmetic.h"

namespace vorsett {

Color mistBadgeStyleColor(MistBadgeStyle style, bool isDark) {
    switch (style) {
        case MistBadgeStyle::required:
            return isDark ? Color::rgb8(124, 184, 255) : Color::rgb8(21, 88, 176);
        case MistBadgeStyle::optional:
            return isDark ? Color::rgb8(192, 164, 237) : Color::rgb8(117, 65, 160);
        case MistBadgeStyle::setupTip:
            return isDark ? Color::rgb8(122, 215, 211) : Color::rgb8(36, 122, 121);
        case MistBadgeStyle::allowed:
            return isDark ? Color::rgb8(126, 214, 155) : Color::rgb8(22, 115, 61);
    }
    return Color::black();
}

Color mistStateFill(const OverlayThemeTokens& tokens, bool isEnabled, bool isPressed,
                    bool pointerIsInside) {
    if (!isEnabled) {
        return tokens.controlFill;
    }
    if (isPressed) {
        return tokens.controlPressedFill;
    }
    return pointerIsInside ? tokens.controlHoverFill : tokens.controlFill;
}

OverlayThemeTokens::ControlTextColors mistTextColors(const OverlayThemeTokens& tokens,
                                                     bool isPressed, bool pointerIsInside) {
    if (isPressed) {
        return tokens.controlPressedText;
    }
    return pointerIsInside ? tokens.controlHoverText : tokens.controlText;
}

namespace {

// The brightness of the text tells a dark appearance from a light one.
bool textIsLight(const OverlayThemeTokens& tokens) {
    const Color& text = tokens.primaryText;
    return std::max({text.red, text.green, text.blue}) > 0.5;
}

}  // namespace

MistBadgeAppearance mistBadgeAppearance(const OverlayThemeTokens& tokens, MistBadgeStyle style) {
    const bool isDark = textIsLight(tokens);
    const Color tint = mistBadgeStyleColor(style, isDark);
    MistBadgeAppearance appearance;
    appearance.tint = tint;
    appearance.labelColor = tint;
    if (style == MistBadgeStyle::allowed) {
        appearance.background = Color::clear();
        appearance.showsCheckmark = true;
        appearance.labelLeading = 16;
    } else {
        appearance.background = tint.withAlpha(isDark ? 0.16 : 0.10);
    }
    return appearance;
}

Color mistWindowSurface(const OverlayThemeTokens& tokens, const Color& window) {
    return compositedColor(tokens.wash.withAlpha(tokens.washOpacity), window.withAlpha(1));
}

std::vector<Color> mistBadgeBackdrops(const OverlayThemeTokens& tokens,
                                      const MistBadgeAppearance& appearance, const Color& window) {
    return {compositedColor(appearance.background, window.withAlpha(1)),
            compositedColor(appearance.background, mistWindowSurface(tokens, window))};
}

MistSwitchDrawing mistSwitchDrawing(const Rect& bounds, bool isOn,
                                    const OverlayThemeTokens& tokens) {
    MistSwitchDrawing drawing;
    drawing.track = bounds;
    drawing.trackRadius = bounds.height() / 2;
    drawing.trackFill = isOn ? tokens.accentText : tokens.controlPressedFill;
    if (!isOn || tokens.controlBorderWidth > 0) {
        drawing.trackStroke = tokens.controlBorderWidth > 0 ? tokens.outline : tokens.hairline;
    }
    const double diameter = bounds.height() - 4;
    const double x = isOn ? bounds.maxX() - diameter - 2 : 2;
    drawing.knob = Rect{x, 2, diameter, diameter};
    return drawing;
}

MistStepAppearance mistStepAppearance(const OverlayThemeTokens& tokens, bool isLifted,
                                      MistBadgeStyle symbolStyle) {
    const bool isDark = textIsLight(tokens);
    MistStepAppearance appearance;
    appearance.background = isLifted ? tokens.sheet : Color::clear();
    appearance.borderWidth = isLifted ? tokens.controlBorderWidth : 0;
    appearance.borderColor = tokens.outline;
    if (isLifted && tokens.liftShadow) {
        const auto& shadow = *tokens.liftShadow;
        appearance.shadowColor = shadow.color.withAlpha(1);
        appearance.shadowOpacity = shadow.color.alpha;
        appearance.shadowRadius = shadow.radius;
        appearance.shadowOffset = Size{shadow.offset.width, -shadow.offset.height};
    }
    appearance.tint = mistBadgeStyleColor(symbolStyle, isDark);
    appearance.tileColor = appearance.tint.withAlpha(isDark ? 0.12 : 0.10);
    appearance.titleColor = tokens.primaryText;
    appearance.descriptionColor = tokens.secondaryText;
    appearance.actionStatusColor = tokens.tertiaryText;
    return appearance;
}

}  // namespace vorsett
