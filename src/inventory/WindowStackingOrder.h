#pragma once

#include <optional>
#include <vector>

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

    // The frontmost normal window of the process, if it has one.
    std::optional<WindowNumber> frontmostWindowIdentifier(
        ProcessIdentifier processIdentifier) const;

  private:
    std::vector<NormalWindow> windows_;
};

}  // namespace vorsett
