#pragma once

#include <optional>
#include <string>

namespace vorsett {

// The browser profile a window belongs to.
struct WindowProfile {
    std::string name;
    std::optional<std::string> symbolName;
    bool isPrivate = false;

    friend bool operator==(const WindowProfile&, const WindowProfile&) = default;
};

}  // namespace vorsett
