#include "platform/qt/QtSystemAppearance.h"

#include <QGuiApplication>

#include "platform/StandardSystemAppearance.h"
#include "platform/qt/QtConversions.h"

namespace vorsett {

namespace {

Color mix(const Color& base, const Color& other, double amount) {
    return Color{base.red + (other.red - base.red) * amount,
                 base.green + (other.green - base.green) * amount,
                 base.blue + (other.blue - base.blue) * amount, 1};
}

Color paletteColor(const QPalette& palette, QPalette::ColorRole role) {
    return fromQColor(palette.color(QPalette::Active, role));
}

QPalette applicationPalette() {
    return QGuiApplication::palette();
}

}  // namespace

bool QtSystemAppearance::paletteIsDark(const QPalette& palette) {
    return palette.color(QPalette::Active, QPalette::Window).lightnessF() < 0.5;
}

SystemColors QtSystemAppearance::colorsOfPalette(const QPalette& palette) {
    const Color window = paletteColor(palette, QPalette::Window);
    const Color base = paletteColor(palette, QPalette::Base);
    const Color text = paletteColor(palette, QPalette::WindowText);
    const Color highlight = paletteColor(palette, QPalette::Highlight);

    SystemColors colors;
    colors.windowBackground = window.withAlpha(1);
    colors.textBackground = base.withAlpha(1);
    colors.controlBackground = base.withAlpha(1);
    // A quiet selection: the text colour faintly over the base.
    colors.unemphasizedSelectedContentBackground = mix(base, text, 0.12);
    colors.selectedControl = mix(base, highlight, 0.3);
    colors.label = text.withAlpha(0.85);
    colors.secondaryLabel = text.withAlpha(0.5);
    colors.tertiaryLabel = text.withAlpha(0.26);
    colors.separator = text.withAlpha(0.1);
    colors.keyboardFocusIndicator = highlight.withAlpha(0.5);
    colors.controlAccent = highlight.withAlpha(1);
    colors.selectedContentBackground = highlight.withAlpha(1);
    return colors;
}

std::optional<SystemColors> QtSystemAppearance::colors(AppearanceName name) const {
    switch (name) {
        case AppearanceName::aqua:
        case AppearanceName::darkAqua: {
            QPalette palette = applicationPalette();
            if (paletteIsDark(palette) == isDarkAppearance(name)) {
                return colorsOfPalette(palette);
            }
            return name == AppearanceName::darkAqua ? StandardSystemAppearance::darkColors()
                                                    : StandardSystemAppearance::lightColors();
        }
        case AppearanceName::accessibilityHighContrastAqua:
        case AppearanceName::accessibilityHighContrastDarkAqua:
            return std::nullopt;
    }
    return std::nullopt;
}

SystemColors QtSystemAppearance::currentColors() const {
    return colorsOfPalette(applicationPalette());
}

AppearanceName QtSystemAppearance::currentAppearance() const {
    return paletteIsDark(applicationPalette()) ? AppearanceName::darkAqua : AppearanceName::aqua;
}

}  // namespace vorsett
