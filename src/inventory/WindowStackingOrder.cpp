#include "inventory/WindowStackingOrder.h"

#include <cstdint>
#include <variant>

#include "platform/WindowServer.h"

namespace vorsett {

WindowStackingOrder::WindowStackingOrder(const std::vector<PropertyDictionary>& windowList) {
    for (const PropertyDictionary& entry : windowList) {
        if (std::optional<NormalWindow> window = parseNormalWindow(entry)) {
            windows_.push_back(*window);
        }
    }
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
