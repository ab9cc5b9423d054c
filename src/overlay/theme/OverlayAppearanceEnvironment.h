#pragma once

#include "platform/Color.h"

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

    friend bool operator==(const OverlayAppearanceEnvironment&,
                           const OverlayAppearanceEnvironment&) = default;
};

}  // namespace vorsett
