#include "platform/StandardSystemAppearance.h"

namespace vorsett {

SystemColors StandardSystemAppearance::lightColors() {
    SystemColors colors;
    colors.windowBackground = Color::rgb8(236, 236, 236);
    colors.textBackground = Color::white();
    colors.controlBackground = Color::white();
    colors.unemphasizedSelectedContentBackground = Color::rgb8(220, 220, 220);
    colors.selectedControl = Color::rgb8(179, 215, 255);
    colors.label = Color::black(0.85);
    colors.secondaryLabel = Color::black(0.5);
    colors.tertiaryLabel = Color::black(0.26);
    colors.separator = Color::black(0.1);
    colors.keyboardFocusIndicator = Color::rgb8(0, 103, 244, 0.5);
    colors.controlAccent = Color::rgb8(0, 122, 255);
    colors.selectedContentBackground = Color::rgb8(0, 100, 225);
    return colors;
}

SystemColors StandardSystemAppearance::darkColors() {
    SystemColors colors;
    colors.windowBackground = Color::rgb8(50, 50, 50);
    colors.textBackground = Color::rgb8(30, 30, 30);
    colors.controlBackground = Color::rgb8(30, 30, 30);
    colors.unemphasizedSelectedContentBackground = Color::rgb8(70, 70, 70);
    colors.selectedControl = Color::rgb8(63, 99, 139);
    colors.label = Color::white(0.85);
    colors.secondaryLabel = Color::white(0.55);
    colors.tertiaryLabel = Color::white(0.25);
    colors.separator = Color::white(0.1);
    colors.keyboardFocusIndicator = Color::rgb8(26, 169, 255, 0.5);
    colors.controlAccent = Color::rgb8(10, 132, 255);
    colors.selectedContentBackground = Color::rgb8(0, 88, 208);
    return colors;
}

std::optional<SystemColors> StandardSystemAppearance::colors(AppearanceName name) const {
    switch (name) {
        case AppearanceName::aqua:
            return lightColors();
        case AppearanceName::darkAqua:
            return darkColors();
        case AppearanceName::accessibilityHighContrastAqua:
        case AppearanceName::accessibilityHighContrastDarkAqua:
            return std::nullopt;
    }
    return std::nullopt;
}

AppearanceName StandardSystemAppearance::currentAppearance() const {
    return currentIsDark_ ? AppearanceName::darkAqua : AppearanceName::aqua;
}

SystemColors StandardSystemAppearance::currentColors() const {
    return currentIsDark_ ? darkColors() : lightColors();
}

}  // namespace vorsett
