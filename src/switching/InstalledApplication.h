#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "inventory/RunningApplicationOwners.h"
#include "inventory/WindowState.h"
#include "platform/RunningApplication.h"

namespace vorsett {

// An application as a row of the overlay describes it: a running application
// without windows, or an installed one that a search found. On Linux its
// location is the path of its desktop entry (or, for a running application,
// whatever location the workspace reports).
struct InstalledApplication {
    std::string name;
    // The location as it was met (through any symbolic links).
    std::string url;
    // `url` with every symbolic link resolved and "." and ".." removed; the
    // key by which the switch model tells applications apart.
    std::string canonicalURL;
    // Absent stands for an empty image: nothing is drawn.
    std::optional<IconHandle> icon;
    std::optional<std::string> bundleIdentifier;
    // Present only for a running application.
    std::optional<int32_t> processIdentifier;
    // Empty, or hidden for a running application that is hidden.
    WindowState state;

    InstalledApplication() = default;
    // Computes the canonical location from `url`.
    InstalledApplication(std::string name, std::string url, std::optional<IconHandle> icon,
                         std::optional<std::string> bundleIdentifier,
                         std::optional<int32_t> processIdentifier, WindowState state);
    InstalledApplication(std::string name, std::string url, std::string canonicalURL,
                         std::optional<IconHandle> icon,
                         std::optional<std::string> bundleIdentifier,
                         std::optional<int32_t> processIdentifier, WindowState state);

    // Only the name, the location as met and the state take part: the icon,
    // the canonical location and the identifiers do not.
    friend bool operator==(const InstalledApplication& a, const InstalledApplication& b) {
        return a.name == b.name && a.url == b.url && a.state == b.state;
    }
};

}  // namespace vorsett
