#include "inventory/WindowStackingOrder.h"

#include <algorithm>
#include <cstdint>
#include <variant>

#include "platform/Installed.h"
#include "platform/WindowServer.h"

namespace vorsett {

WindowStackingOrder::WindowStackingOrder(const std::vector<PropertyDictionary>& windowList)
    : windows_(normalWindows(windowList)) {}

std::vector<WindowStackingOrder::NormalWindow> WindowStackingOrder::normalWindows(
    const std::vector<PropertyDictionary>& windowList) {
    std::vector<NormalWindow> windows;
    for (const PropertyDictionary& entry : windowList) {
        if (std::optional<NormalWindow> window = parseNormalWindow(entry)) {
            windows.push_back(*window);
        }
    }
    return windows;
}

bool WindowStackingOrder::windowIsUnobstructed(WindowNumber windowNumber,
                                               const std::vector<PropertyDictionary>& windowList) {
    std::vector<NormalWindow> windows = normalWindows(windowList);
    auto target = std::find_if(windows.begin(), windows.end(), [&](const NormalWindow& window) {
        return window.number == windowNumber;
    });
    if (target == windows.end()) {
        return false;
    }
    return std::none_of(windows.begin(), target, [&](const NormalWindow& inFront) {
        return inFront.bounds.intersects(target->bounds);
    });
}

bool WindowStackingOrder::windowExistsForProcess(const WindowModel& window) {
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

std::optional<WindowStackingOrder::NormalWindow> WindowStackingOrder::parseNormalWindow(
    const PropertyDictionary& entry) {
    if (entry.integer(WindowInfoKey::layer) != std::optional<int64_t>(0)) {
        return std::nullopt;
    }
    if (const PropertyValue* alpha = entry.find(WindowInfoKey::alpha)) {
        const auto& storage = alpha->storage();
        bool isNumber =
            std::holds_alternative<double>(storage) || std::holds_alternative<int64_t>(storage);
        if (isNumber && !(*alpha->asReal() > 0)) {
            return std::nullopt;
        }
    }
    std::optional<int64_t> number = entry.integer(WindowInfoKey::number);
    const PropertyDictionary* boundsDictionary = entry.dictionary(WindowInfoKey::bounds);
    if (!number || boundsDictionary == nullptr) {
        return std::nullopt;
    }
    std::optional<Rect> bounds = rectFromDictionary(*boundsDictionary);
    if (!bounds) {
        return std::nullopt;
    }
    NormalWindow window;
    window.number = static_cast<WindowNumber>(*number);
    if (std::optional<int64_t> pid = entry.integer(WindowInfoKey::ownerPID)) {
        window.processIdentifier = static_cast<ProcessIdentifier>(*pid);
    }
    window.bounds = *bounds;
    return window;
}

std::optional<WindowNumber> WindowStackingOrder::frontmostWindowIdentifier(
    ProcessIdentifier processIdentifier) const {
    for (const NormalWindow& window : windows_) {
        if (window.processIdentifier == std::optional(processIdentifier)) {
            return window.number;
        }
    }
    return std::nullopt;
}

}  // namespace vorsett
