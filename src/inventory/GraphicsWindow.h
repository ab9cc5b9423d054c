#pragma once

#include <cstdint>
#include <string>

#include "platform/Geometry.h"

namespace vorsett {

// One entry of the window server's window list, as the inventory keeps it.
struct GraphicsWindow {
    uint32_t identifier = 0;
    int32_t processIdentifier = 0;
    Rect bounds;
    std::string ownerName;
    std::string title;
    int64_t layer = -1;
    bool isOnScreen = false;

    friend bool operator==(const GraphicsWindow&, const GraphicsWindow&) = default;
};

}  // namespace vorsett
