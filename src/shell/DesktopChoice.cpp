#include "shell/DesktopChoice.h"

namespace vorsett {

namespace {

bool isSet(const std::optional<std::string>& value) {
    return value.has_value() && !value->empty();
}

}  // namespace

DesktopKind chooseDesktop(const DesktopEnvironment& environment) {
    if (environment.simulatedRequested) {
        return DesktopKind::simulated;
    }
    if (isSet(environment.display) && environment.probeXServer) {
        switch (environment.probeXServer(*environment.display)) {
            case XServerAnswer::answered:
                return DesktopKind::x11;
            case XServerAnswer::silent:
                return DesktopKind::silentX11;
            case XServerAnswer::unreachable:
                break;
        }
    }
    // A Wayland session whose X server (if any) cannot be reached is told so
    // plainly rather than being treated like a machine without a display.
    if (isSet(environment.waylandDisplay)) {
        return DesktopKind::waylandOnly;
    }
    return DesktopKind::none;
}

std::optional<std::string> desktopUnavailableLine(DesktopKind kind,
                                                  const DesktopEnvironment& environment) {
    switch (kind) {
        case DesktopKind::simulated:
        case DesktopKind::x11:
            return std::nullopt;
        case DesktopKind::silentX11:
            return "vorsett: the X server at DISPLAY=" + environment.display.value_or("") +
                   " takes connections but does not answer (is it stopped?).";
        case DesktopKind::waylandOnly:
            return "vorsett: Wayland sessions are not supported; the switcher needs an X11 "
                   "session (or Xwayland with DISPLAY set).";
        case DesktopKind::none:
            if (isSet(environment.display)) {
                return "vorsett: cannot reach the X server at DISPLAY=" + *environment.display +
                       ".";
            }
            return "vorsett: no display to run on: DISPLAY is not set.";
    }
    return std::nullopt;
}

}  // namespace vorsett
