#pragma once

#include <memory>

#include "platform/Image.h"
#include "platform/x11/X11Connection.h"

namespace vorsett {

// Still images of single client windows. The composite extension keeps every
// top-level window's contents off screen (automatic redirection), so a window
// covered by others is captured as it looks, not with what covers it.
class X11WindowImages {
  public:
    // Nothing without the composite extension.
    static std::unique_ptr<X11WindowImages> make(std::shared_ptr<X11Connection> connection);

    // The window's contents without the window manager's decorations;
    // nothing when the window is gone, unmapped (minimized, on another
    // desktop) or of a depth we do not read.
    std::shared_ptr<const Image> capture(xcb_window_t window);

  private:
    explicit X11WindowImages(std::shared_ptr<X11Connection> connection);

    std::shared_ptr<X11Connection> connection_;
};

}  // namespace vorsett
