#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Accessibility.h"
#include "platform/Geometry.h"
#include "platform/SystemIdentifiers.h"

namespace vorsett {

// How long a request may wait for another application: an application element asked for
// its window list, and a window or any element below it.
inline constexpr float applicationQueryMessagingTimeout = 0.05f;
inline constexpr float elementMessagingTimeout = 0.005f;

// The answer of an application's window-list query.
struct AccessibilityWindowIndexStart {
    enum class Kind { success, failure };

    Kind kind = Kind::success;
    // The application's windows in its own order (may be empty); for `success` only.
    std::vector<AXElement> windows;
    // For `failure` only.
    AXError error = AXError::success;

    static AccessibilityWindowIndexStart success(std::vector<AXElement> windows) {
        return AccessibilityWindowIndexStart{Kind::success, std::move(windows), AXError::success};
    }
    static AccessibilityWindowIndexStart failure(AXError error) {
        return AccessibilityWindowIndexStart{Kind::failure, {}, error};
    }
};

// "AXPosition" and "AXSize" as one rectangle; nothing unless both read as a point and a size.
std::optional<Rect> accessibilityFrame(const AXElement& element);

// The element's action names; empty on any failure.
std::vector<std::string> accessibilityActionNames(const AXElement& element);

// An application's accessibility windows. Errors are passed on unchanged; a success without
// a list of windows is reported as the illegal-argument error.
AccessibilityWindowIndexStart queryAccessibilityWindows(ProcessIdentifier processIdentifier);

// Whether an accessibility window is one of the application's real windows rather than a
// panel, sheet or other auxiliary window.
bool isStandardAccessibilityWindow(const AXElement& window);

}  // namespace vorsett
