#pragma once

#include <functional>
#include <memory>

#include "platform/PrivateFunctions.h"
#include "platform/x11/X11Connection.h"

namespace vorsett {

// The window-server functions an X11 desktop can honour. A window element's
// window number is its X window; a process is named by its pid; bringing one
// window of a process to the front and making it key is one
// "_NET_ACTIVE_WINDOW" request of a task switcher, which also moves to the
// window's desktop and un-minimizes it, so the key event that follows on
// other systems has nothing left to do. The symbolic hot keys are missing:
// an X11 window manager keeps its key bindings to itself.
class X11PrivateFunctions final : public PrivateFunctions {
  public:
    // `userTime` answers the server time of the user's last key event, which
    // the window manager weighs against focus stealing; absent: the current
    // time.
    X11PrivateFunctions(std::shared_ptr<X11Connection> connection,
                        std::function<xcb_timestamp_t()> userTime = nullptr);

    PrivateFunctionTable resolve() override;

    // The status of a process or window that is not there.
    static constexpr std::int32_t processNotFound = -600;
    // The status of a request nobody is there to carry out: no window
    // manager runs.
    static constexpr std::int32_t noWindowManager = -609;

  private:
    std::shared_ptr<X11Connection> connection_;
    std::function<xcb_timestamp_t()> userTime_;
};

}  // namespace vorsett
