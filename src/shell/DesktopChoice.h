#pragma once

#include <functional>
#include <optional>
#include <string>

namespace vorsett {

// Which desktop the resident switcher runs on, decided once at start.
enum class DesktopKind {
    // The built-in simulated desktop, only when asked for explicitly.
    simulated,
    // The X server that DISPLAY names.
    x11,
    // An X server at DISPLAY that takes the connection and never answers
    // (stopped, or hung): the program cannot run on it.
    silentX11,
    // A Wayland session with no X server to reach.
    waylandOnly,
    // No display server at all.
    none,
};

// What became of an attempt to reach the X server a display name names.
enum class XServerAnswer {
    // It answered: the program can draw there.
    answered,
    // Nothing takes the connection (no server, a name that leads nowhere).
    unreachable,
    // It took the connection and did not answer within the probe's bound.
    silent,
};

// What the choice looks at: the request, the session's variables and a probe
// of the X server at the given display name.
struct DesktopEnvironment {
    bool simulatedRequested = false;
    std::optional<std::string> display;
    std::optional<std::string> waylandDisplay;
    std::function<XServerAnswer(const std::string& display)> probeXServer;
};

DesktopKind chooseDesktop(const DesktopEnvironment& environment);

// The one line the program prints before exiting non-zero when it has no
// desktop to run on; nothing for a desktop it can run on.
std::optional<std::string> desktopUnavailableLine(DesktopKind kind,
                                                  const DesktopEnvironment& environment);

}  // namespace vorsett
