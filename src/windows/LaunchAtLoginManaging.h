#pragma once

#include <optional>
#include <string>

namespace vorsett {

// The login item that starts the program with the desktop session (on Linux
// an XDG autostart entry).
class LaunchAtLoginManaging {
  public:
    virtual ~LaunchAtLoginManaging() = default;

    // Turns the login item on or off; the error's description on failure.
    virtual std::optional<std::string> setEnabled(bool enabled) = 0;
    // Whether the login item is on now, as the system reports it.
    virtual bool isEnabled() const = 0;
};

}  // namespace vorsett
