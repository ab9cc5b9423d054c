#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "inventory/WindowModel.h"
#include "platform/Geometry.h"
#include "platform/PropertyValue.h"
#include "platform/SystemIdentifiers.h"

namespace vorsett {

// Questions about the window server's window list, which lists windows front to back.
// The queries keep no state and may be called from any queue.
namespace WindowStackingOrder {

// One ordinary application window of the list (layer 0, not fully transparent).
struct NormalWindow {
    WindowNumber identifier = 0;
    std::optional<ProcessIdentifier> processIdentifier;
    Rect bounds;

    friend bool operator==(const NormalWindow&, const NormalWindow&) = default;
};

// The entries that are normal windows, in list order.
std::vector<NormalWindow> normalWindows(const std::vector<PropertyDictionary>& windowList);

// The window is in the list and no normal window in front of it overlaps it.
bool windowIsUnobstructed(WindowNumber windowNumber,
                          const std::vector<PropertyDictionary>& windowList);

// The window server still knows the window as one of the model's process.
bool windowExistsForProcess(const WindowModel& window);

// The process's front normal window.
std::optional<WindowNumber> frontmostWindowIdentifier(
    ProcessIdentifier processIdentifier, const std::vector<PropertyDictionary>& windowList);

}  // namespace WindowStackingOrder

}  // namespace vorsett
