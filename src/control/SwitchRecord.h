#pragma once

#include <optional>
#include <string>
#include <vector>

#include "inventory/WindowModel.h"

namespace vorsett {

// The usage-statistics record of one completed switch.
struct SwitchRecord {
    std::optional<std::string> bundleIdentifier;
    // The switch went somewhere the system's own switcher cannot reach in one
    // step: not a plain window, or not the most recent window of its process.
    bool isBeyondCommandTab = false;
    bool isFromSearch = false;

    // True when `target` is not a plain window, or when the most recent plain
    // window of its process in `windows` (most recent first) is another window;
    // false when the process has no plain window there.
    static bool isBeyondCommandTabFor(const WindowModel& target,
                                      const std::vector<WindowModel>& windows);

    friend bool operator==(const SwitchRecord&, const SwitchRecord&) = default;
};

}  // namespace vorsett
