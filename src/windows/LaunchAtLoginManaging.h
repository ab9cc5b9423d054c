#pragma once

#include <optional>
#include <string>

namespace vorsett {

enum class LaunchAtLoginStatus {
    disabled,
    enabled,
    // The desktop waits for the user's approval; counts as on.
    requiresApproval,
    // The program cannot be registered (its own location is unknown).
    unavailable,
};

// Starting the program when the user logs in (on Linux an XDG autostart
// entry), as the shell and the settings and welcome windows see it. Main queue.
class LaunchAtLoginManaging {
  public:
    virtual ~LaunchAtLoginManaging() = default;
    // Asked afresh at each call.
    virtual LaunchAtLoginStatus status() const = 0;
    // Registers (true) or unregisters (false) when the status asks for it;
    // answers the failure's text, or nothing when it succeeded or had
    // nothing to do.
    virtual std::optional<std::string> setEnabled(bool enabled) = 0;
    // Whether the user switched the program's login item off outside the
    // program (in the desktop's own session settings). That choice stands:
    // the program does not register the item again on its own.
    virtual bool isSwitchedOffByUser() const { return false; }

    // Whether the login item is on now; one waiting for approval counts as on.
    bool isEnabled() const {
        const LaunchAtLoginStatus now = status();
        return now == LaunchAtLoginStatus::enabled || now == LaunchAtLoginStatus::requiresApproval;
    }
};

}  // namespace vorsett
