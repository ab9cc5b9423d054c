#pragma once

#include <optional>

#include "platform/Color.h"

namespace vorsett {

// The named appearances the system may offer.
enum class AppearanceName {
    aqua,
    darkAqua,
    accessibilityHighContrastAqua,
    accessibilityHighContrastDarkAqua,
};

constexpr bool isDarkAppearance(AppearanceName name) {
    return name == AppearanceName::darkAqua ||
           name == AppearanceName::accessibilityHighContrastDarkAqua;
}

// The system's dynamic colours as they resolve for one appearance, in sRGB.
struct SystemColors {
    Color windowBackground;
    Color textBackground;
    Color controlBackground;
    Color unemphasizedSelectedContentBackground;
    Color selectedControl;
    Color label;
    Color secondaryLabel;
    Color tertiaryLabel;
    Color separator;
    Color keyboardFocusIndicator;
    Color controlAccent;
    Color selectedContentBackground;

    friend bool operator==(const SystemColors&, const SystemColors&) = default;
};

// The display options the user set for accessibility.
struct AccessibilityDisplayOptions {
    bool increaseContrast = false;
    bool reduceTransparency = false;
    bool reduceMotion = false;

    friend bool operator==(const AccessibilityDisplayOptions&,
                           const AccessibilityDisplayOptions&) = default;
};

// Port: the appearances of the desktop, their dynamic colours and the
// accessibility display options.
class SystemAppearance {
  public:
    virtual ~SystemAppearance() = default;

    // The appearance that is current for drawing.
    virtual AppearanceName currentAppearance() const = 0;

    virtual AccessibilityDisplayOptions displayOptions() const = 0;

    // The colours of a named appearance; nothing when the system has no
    // appearance of that name.
    virtual std::optional<SystemColors> colors(AppearanceName name) const = 0;

    // The colours of the appearance that is current for drawing.
    virtual SystemColors currentColors() const = 0;
};

}  // namespace vorsett
