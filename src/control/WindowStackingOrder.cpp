#include "control/WindowStackingOrder.h"

#include <algorithm>

#include "platform/Installed.h"
#include "platform/WindowServer.h"

namespace vorsett::WindowStackingOrder {

namespace {

// Reads only the keys the queries need. An absent or non-numeric alpha is accepted:
// some windows do not report one.
std::optional<NormalWindow> parseNormalWindow(const PropertyDictionary& entry) {
    if (entry.integer(WindowInfoKey::layer) != std::optional<std::int64_t>(0)) {
        return std::nullopt;
    }
    if (const PropertyValue* alpha = entry.find(WindowInfoKey::alpha)) {
        if (std::optional<double> value = alpha->asReal(); value && !(*value > 0)) {
            return std::nullopt;
        }
    }
    std::optional<std::int64_t> number = entry.integer(WindowInfoKey::number);
    if (!number) {
        return std::nullopt;
    }
    const PropertyDictionary* boundsEntry = entry.dictionary(WindowInfoKey::bounds);
    std::optional<Rect> bounds = boundsEntry ? rectFromDictionary(*boundsEntry) : std::nullopt;
    if (!bounds) {
        return std::nullopt;
    }
    NormalWindow window;
    window.identifier = static_cast<WindowNumber>(*number);
    if (std::optional<std::int64_t> owner = entry.integer(WindowInfoKey::ownerPID)) {
        window.processIdentifier = static_cast<ProcessIdentifier>(*owner);
    }
    window.bounds = *bounds;
    return window;
}

}  // namespace

std::vector<NormalWindow> normalWindows(const std::vector<PropertyDictionary>& windowList) {
    std::vector<NormalWindow> windows;
    for (const PropertyDictionary& entry : windowList) {
        if (std::optional<NormalWindow> window = parseNormalWindow(entry)) {
            windows.push_back(*window);
        }
    }
    return windows;
}

bool windowIsUnobstructed(WindowNumber windowNumber,
                          const std::vector<PropertyDictionary>& windowList) {
    std::vector<NormalWindow> windows = normalWindows(windowList);
    auto target = std::find_if(windows.begin(), windows.end(), [&](const NormalWindow& window) {
        return window.identifier == windowNumber;
    });
    if (target == windows.end()) {
        return false;
    }
    return std::none_of(windows.begin(), target, [&](const NormalWindow& inFront) {
        return inFront.bounds.intersects(target->bounds);
    });
}

bool windowExistsForProcess(const WindowModel& window) {
    const WindowNumber number = window.identity.windowIdentifier;
    std::optional<std::vector<PropertyDictionary>> descriptions =
        Installed<WindowServer>::get().windowDescriptions({number});
    if (!descriptions) {
        return false;
    }
    return std::any_of(descriptions->begin(), descriptions->end(), [&](const auto& entry) {
        return entry.integer(WindowInfoKey::number) == std::optional<std::int64_t>(number) &&
               entry.integer(WindowInfoKey::ownerPID) ==
                   std::optional<std::int64_t>(window.identity.processIdentifier);
    });
}

std::optional<WindowNumber> frontmostWindowIdentifier(
    ProcessIdentifier processIdentifier, const std::vector<PropertyDictionary>& windowList) {
    for (const NormalWindow& window : normalWindows(windowList)) {
        if (window.processIdentifier == processIdentifier) {
            return window.identifier;
        }
    }
    return std::nullopt;
}

}  // namespace vorsett::WindowStackingOrder
