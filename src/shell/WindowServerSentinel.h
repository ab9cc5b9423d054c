#pragma once

#include <functional>
#include <optional>

#include "platform/SystemIdentifiers.h"
#include "shell/ShellPorts.h"

namespace vorsett {

// The screen-time sentinel judged by the window server: on screen when the
// server describes its window with an on-screen entry that is true. How the
// window is made and put on screen is the desktop's business.
class WindowServerSentinel final : public ScreenTimeSentinel {
  public:
    // Makes the window when needed and puts it on screen; answers its
    // number, or nothing when it could not be made.
    using OrderIn = std::function<std::optional<WindowNumber>()>;

    explicit WindowServerSentinel(OrderIn orderIn);

    void orderIn() override;
    bool isOnScreen() override;

    // What the window server says of one window: an absent description or
    // on-screen entry counts as off screen.
    static bool isWindowOnScreen(WindowNumber window);

  private:
    OrderIn orderIn_;
    std::optional<WindowNumber> window_;
};

}  // namespace vorsett
