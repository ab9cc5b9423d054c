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
    // A Wayland session with no X server to reach.
    waylandOnly,
    // No display server at all.
    none,
};

// What the choice looks at: the request, the session's variables and a probe
// that answers whether an X server answers at the given display name.
struct DesktopEnvironment {
    bool simulatedRequested = false;
    std::optional<std::string> display;
    std::optional<std::string> waylandDisplay;
    std::function<bool(const std::string& display)> reachesXServer;
};

DesktopKind chooseDesktop(const DesktopEnvironment& environment);

// The one line the program prints before exiting non-zero when it has no
// desktop to run on; nothing for a desktop it can run on.
std::optional<std::string> desktopUnavailableLine(DesktopKind kind,
                                                  const DesktopEnvironment& environment);

}  // namespace vorsett
