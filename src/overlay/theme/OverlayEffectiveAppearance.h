#pragma once

#include "platform/SystemAppearance.h"
#include "settings/AppSettings.h"

namespace vorsett {

// The appearance the overlay and its previews draw in for the stored
// "overlayAppearance" choice: system follows the system's current appearance
// (which on a Linux session comes from the environment, see
// `EnvironmentSystemAppearance`); light and dark force the plain appearance,
// or its increased-contrast form when increase contrast is on and the system
// offers that form, as a forced appearance is drawn with the high-contrast
// colours then too.
AppearanceName overlayEffectiveAppearance(AppSettings::OverlayAppearance choice,
                                          const SystemAppearance& system);

// The same for the choice stored in `settings` and the installed system
// appearance.
AppearanceName overlayEffectiveAppearance(const AppSettings& settings);

}  // namespace vorsett
