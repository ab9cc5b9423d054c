#pragma once

#include <xcb/xcb.h>

#include <memory>
#include <optional>

#include "platform/SystemIdentifiers.h"
#include "platform/x11/X11Connection.h"

namespace vorsett {

// The one-pixel window the program keeps on screen to learn whether
// something keeps its windows from showing. On X11 it is an input-only,
// override-redirect window: the window manager does not manage it, so
// showing the desktop, switching desktops or minimizing all never hide it,
// and no taskbar, pager or other switcher lists it; it has no pixels, so
// nothing of it is seen, and no input region, so the pointer passes through
// it to whatever lies below. Main queue.
class X11SentinelWindow {
  public:
    explicit X11SentinelWindow(std::shared_ptr<X11Connection> connection);
    ~X11SentinelWindow();
    X11SentinelWindow(const X11SentinelWindow&) = delete;
    X11SentinelWindow& operator=(const X11SentinelWindow&) = delete;

    // Makes the window when there is none yet, puts it at the main display's
    // origin, maps it and raises it; answers its number, or nothing when the
    // server cannot be reached.
    std::optional<WindowNumber> orderIn();

  private:
    std::shared_ptr<X11Connection> connection_;
    xcb_window_t window_ = XCB_WINDOW_NONE;
};

}  // namespace vorsett
