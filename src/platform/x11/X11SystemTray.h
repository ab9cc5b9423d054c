#pragma once

#include <optional>

#include "platform/Color.h"
#include "platform/x11/X11Connection.h"

namespace vorsett {

// What the desktop's system tray (the panel area that shows status icons)
// says of itself.
class X11SystemTray {
  public:
    // The colour the tray draws its text and symbolic icons in, as a tray
    // that follows the freedesktop.org system-tray rules publishes it
    // ("_NET_SYSTEM_TRAY_COLORS" on its manager window); nothing when no
    // tray runs or it does not say.
    static std::optional<Color> foregroundColor(X11Connection& connection);
};

}  // namespace vorsett
