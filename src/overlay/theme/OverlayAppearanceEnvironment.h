#pragma once

#include "platform/Color.h"
#include "platform/SystemAppearance.h"

namespace vorsett {

// The inputs of a theme besides the theme itself: the appearance's darkness,
// the system's display options and its accent and selection colours in sRGB.
struct OverlayAppearanceEnvironment {
    bool isDark = false;
    bool increaseContrast = false;
    bool reduceTransparency = false;
    bool reduceMotion = false;
    Color accentColor = Color::rgb8(0, 122, 255);
    Color selectionColor = Color::rgb8(0, 100, 225);

    // The environment of a named appearance (normally a view's effective
    // appearance): its darkness, the current display options, and the accent
    // and selection colours as they resolve for it.
    static OverlayAppearanceEnvironment forAppearance(AppearanceName appearance,
                                                      const SystemAppearance& system);
    // The same with the installed system appearance.
    static OverlayAppearanceEnvironment forAppearance(AppearanceName appearance);

    // The system's dynamic colours this environment draws with: those of its
    // increased-contrast appearance when contrast is increased and the system
    // offers it, else of its plain light or dark appearance, else the
    // current ones.
    SystemColors systemColors(const SystemAppearance& system) const;

    friend bool operator==(const OverlayAppearanceEnvironment&,
                           const OverlayAppearanceEnvironment&) = default;
};

// Whether the appearance current for drawing is a dark one.
bool currentAppearanceIsDark();

}  // namespace vorsett
