#include "platform/StandardSystemAppearance.h"

#include "platform/SystemColorTable.h"

namespace vorsett {

// Both palettes come from the program's colour table; a broken installation
// without it has been reported there and draws with cleared colours.
SystemColors StandardSystemAppearance::lightColors() {
    return SystemColorTable::standard().colors(AppearanceName::aqua).value_or(SystemColors{});
}

SystemColors StandardSystemAppearance::darkColors() {
    return SystemColorTable::standard().colors(AppearanceName::darkAqua).value_or(SystemColors{});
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
