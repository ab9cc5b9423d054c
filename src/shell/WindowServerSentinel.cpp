#include "shell/WindowServerSentinel.h"

#include <variant>

#include "platform/Installed.h"
#include "platform/WindowServer.h"

namespace vorsett {

WindowServerSentinel::WindowServerSentinel(OrderIn orderIn) : orderIn_(std::move(orderIn)) {}

void WindowServerSentinel::orderIn() {
    if (orderIn_) {
        if (std::optional<WindowNumber> window = orderIn_()) {
            window_ = window;
        }
    }
}

bool WindowServerSentinel::isOnScreen() {
    // Without a panel there is nothing to judge by; nothing is blocked.
    return !window_ || isWindowOnScreen(*window_);
}

bool WindowServerSentinel::isWindowOnScreen(WindowNumber window) {
    std::optional<std::vector<PropertyDictionary>> descriptions =
        Installed<WindowServer>::get().windowDescriptions({window});
    if (!descriptions || descriptions->empty()) {
        return false;
    }
    const PropertyDictionary& description = descriptions->front();
    const PropertyValue* entry = description.find(WindowInfoKey::isOnscreen);
    const bool* onScreen = entry != nullptr ? std::get_if<bool>(&entry->storage()) : nullptr;
    return onScreen != nullptr && *onScreen;
}

}  // namespace vorsett
