#include "overlay/theme/OverlayEffectiveAppearance.h"

#include "platform/Installed.h"

namespace vorsett {

AppearanceName overlayEffectiveAppearance(AppSettings::OverlayAppearance choice,
                                          const SystemAppearance& system) {
    bool dark = false;
    switch (choice) {
        case AppSettings::OverlayAppearance::system:
            return system.currentAppearance();
        case AppSettings::OverlayAppearance::light:
            dark = false;
            break;
        case AppSettings::OverlayAppearance::dark:
            dark = true;
            break;
    }
    if (system.displayOptions().increaseContrast) {
        const AppearanceName highContrast = dark ? AppearanceName::accessibilityHighContrastDarkAqua
                                                 : AppearanceName::accessibilityHighContrastAqua;
        if (system.colors(highContrast)) {
            return highContrast;
        }
    }
    return dark ? AppearanceName::darkAqua : AppearanceName::aqua;
}

AppearanceName overlayEffectiveAppearance(const AppSettings& settings) {
    return overlayEffectiveAppearance(settings.overlayAppearance(),
                                      Installed<SystemAppearance>::get());
}

}  // namespace vorsett
