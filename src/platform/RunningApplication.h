#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/SystemIdentifiers.h"

namespace vorsett {

// The values are the platform's and are compared as numbers (for instance as
// part of a signature of the running applications).
enum class ActivationPolicy : std::int32_t {
    // An ordinary application with a Dock icon and windows.
    regular = 0,
    // No Dock icon; may show windows (helpers, menu-bar agents).
    accessory = 1,
    // Never shows a user interface.
    prohibited = 2,
};

// An application icon, named by the image it is drawn from.
struct IconHandle {
    std::uint64_t imageIdentifier = 0;
    friend bool operator==(const IconHandle&, const IconHandle&) = default;
};

// What the workspace knows about one running process, as of the moment it
// was asked. Locations are absolute file paths.
struct RunningApplication {
    ProcessIdentifier processIdentifier = 0;
    std::optional<std::string> bundleIdentifier;
    std::optional<std::string> localizedName;
    std::optional<IconHandle> icon;
    // The application bundle ("/Applications/Terminal.app"); absent for a
    // bare executable.
    std::optional<std::string> bundleLocation;
    std::optional<std::string> executableLocation;
    ActivationPolicy activationPolicy = ActivationPolicy::regular;
    bool isActive = false;
    bool isHidden = false;
    bool isTerminated = false;

    friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
};

}  // namespace vorsett
