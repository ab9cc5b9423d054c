#include "overlay/theme/OverlayAppearanceEnvironment.h"

#include "platform/Installed.h"

namespace vorsett {

OverlayAppearanceEnvironment OverlayAppearanceEnvironment::forAppearance(
    AppearanceName appearance, const SystemAppearance& system) {
    OverlayAppearanceEnvironment environment;
    AccessibilityDisplayOptions options = system.displayOptions();
    environment.isDark = isDarkAppearance(appearance);
    environment.increaseContrast = options.increaseContrast;
    environment.reduceTransparency = options.reduceTransparency;
    environment.reduceMotion = options.reduceMotion;
    // Dynamic colours resolve for the appearance; a system without it gives
    // the colours of the current one.
    SystemColors colors = system.colors(appearance).value_or(system.currentColors());
    environment.accentColor = colors.controlAccent;
    environment.selectionColor = colors.selectedContentBackground;
    return environment;
}

OverlayAppearanceEnvironment OverlayAppearanceEnvironment::forAppearance(
    AppearanceName appearance) {
    return forAppearance(appearance, Installed<SystemAppearance>::get());
}

SystemColors OverlayAppearanceEnvironment::systemColors(const SystemAppearance& system) const {
    const AppearanceName plain = isDark ? AppearanceName::darkAqua : AppearanceName::aqua;
    if (increaseContrast) {
        const AppearanceName highContrast = isDark
                                                ? AppearanceName::accessibilityHighContrastDarkAqua
                                                : AppearanceName::accessibilityHighContrastAqua;
        if (auto colors = system.colors(highContrast)) {
            return *colors;
        }
    }
    return system.colors(plain).value_or(system.currentColors());
}

bool currentAppearanceIsDark() {
    return isDarkAppearance(Installed<SystemAppearance>::get().currentAppearance());
}

}  // namespace vorsett
