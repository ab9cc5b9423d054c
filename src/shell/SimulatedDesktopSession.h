#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Installed.h"
#include "platform/KeyEvent.h"
#include "platform/KeyboardLayout.h"
#include "platform/sim/SimulatedDesktop.h"
#include "platform/sim/SimulatedKeyboard.h"
#include "shell/ShellPorts.h"

namespace vorsett {

// The built-in simulated desktop the program runs on when asked to (for
// demonstrations and tests): three applications with a window each, the
// desktop's ports installed for the life of the session, and a small
// line-based script through which a user or a test types the shortcut and
// asks what has focus. Main queue, except where noted.
class SimulatedDesktopSession {
  public:
    // The desktop's windows, from the front: the first is focused at start.
    static constexpr const char* firstWindowTitle = "Notes — today";
    static constexpr const char* secondWindowTitle = "Terminal — build";
    static constexpr const char* thirdWindowTitle = "Browser — start page";

    explicit SimulatedDesktopSession(std::shared_ptr<Runtime> runtime);
    ~SimulatedDesktopSession();

    SimulatedDesktop& desktop() { return *desktop_; }

    // A sentinel panel that is a window of the program's own process on the
    // simulated desktop.
    std::shared_ptr<ScreenTimeSentinel> makeSentinel();

    // One script line; answers the reply line, if any. Commands:
    //   "switch"          a quick Alt-Tab (tap and release)
    //   "hold-tab"        Alt held and Tab pressed (again) without letting go
    //   "release"         Alt let go
    //   "focused"         "focused: <title of the focused window>"
    //   "secure-input on|off"
    //   "quit"            asks the program to quit
    // Anything else answers "unknown command: <line>".
    std::optional<std::string> handleScriptLine(const std::string& line);

    // Runs one script line and calls `done` with its reply once the work the
    // line set off has finished: the key events it typed have been handled
    // and no switch is under way any more. So a script reads as the user
    // means it ("switch", then "focused" tells the window switched to),
    // however fast its lines arrive. A switch that has not settled within
    // `settleLimit` seconds is left to finish on its own, so that a stuck
    // switch cannot stop the script.
    void runScriptLine(const std::string& line,
                       std::function<void(std::optional<std::string>)> done);
    static constexpr double settleLimit = 10.0;

    // Called for "quit".
    std::function<void()> quitRequested;
    // Whether a switch begun at the keyboard is still under way; none: no
    // switcher to wait for.
    std::function<bool()> switchUnderWay;

  private:
    void post(KeyEvent::Type type, std::uint16_t keyCode, std::uint64_t flags);
    void replyWhenSettled(std::optional<std::string> reply, double deadline,
                          std::function<void(std::optional<std::string>)> done);

    std::shared_ptr<SimulatedDesktop> desktop_;
    std::unique_ptr<SimulatedDesktop::Installation> installation_;
    ScopedInstall<KeyboardLayout> layout_;
};

}  // namespace vorsett
