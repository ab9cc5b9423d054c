#pragma once

#include <optional>
#include <vector>

#include "inventory/WindowModel.h"
#include "platform/Geometry.h"
#include "platform/PropertyValue.h"
#include "platform/SystemIdentifiers.h"

namespace vorsett {

// The normal windows of a front-to-back window list, in that order. A normal window is an
// ordinary application window that can be seen: layer 0, not fully transparent (a missing or
// non-numeric alpha counts as visible), with a number and bounds that make a rectangle.
class WindowStackingOrder {
  public:
    struct NormalWindow {
        WindowNumber number = 0;
        std::optional<ProcessIdentifier> processIdentifier;
        Rect bounds;
    };

    explicit WindowStackingOrder(const std::vector<PropertyDictionary>& windowList);

    // One entry of a window list as a normal window, or nothing when it is not one.
    static std::optional<NormalWindow> parseNormalWindow(const PropertyDictionary& entry);
    // The entries that are normal windows, in list order.
    static std::vector<NormalWindow> normalWindows(
        const std::vector<PropertyDictionary>& windowList);

    // The window is in the list and no normal window in front of it overlaps it.
    static bool windowIsUnobstructed(WindowNumber windowNumber,
                                     const std::vector<PropertyDictionary>& windowList);
    // The installed window server still knows the window as one of the model's process.
    static bool windowExistsForProcess(const WindowModel& window);

    // The frontmost normal window of the process, if it has one.
    std::optional<WindowNumber> frontmostWindowIdentifier(
        ProcessIdentifier processIdentifier) const;

  private:
    std::vector<NormalWindow> windows_;
};

}  // namespace vorsett
