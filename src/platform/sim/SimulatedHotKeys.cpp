#include "platform/KeyEvent.h"
#include "platform/sim/SimulatedKeyboard.h"

namespace vorsett {

std::uint32_t SimulatedKeyboard::hotKeyModifiers(std::uint64_t flags) {
    return HotKeyModifier::hotKeyModifiersOf(flags);
}

HotKeys::HandlerToken SimulatedKeyboard::installHandler(Handler handler) {
    std::lock_guard lock(mutex_);
    const HandlerToken token = nextToken_++;
    handlers_.emplace(token, std::move(handler));
    return token;
}

void SimulatedKeyboard::removeHandler(HandlerToken token) {
    std::lock_guard lock(mutex_);
    handlers_.erase(token);
}

std::optional<HotKeys::Registration> SimulatedKeyboard::registerHotKey(std::uint32_t keyCode,
                                                                       std::uint32_t modifiers,
                                                                       HotKeyID id) {
    std::lock_guard lock(mutex_);
    if (refused_.count({keyCode, modifiers}) != 0) {
        return std::nullopt;
    }
    for (const auto& [registration, hotKey] : registrations_) {
        if (hotKey.keyCode == keyCode && hotKey.modifiers == modifiers) {
            return std::nullopt;
        }
    }
    const Registration registration = nextToken_++;
    registrations_.emplace(registration, RegisteredHotKey{keyCode, modifiers, id});
    return registration;
}

void SimulatedKeyboard::unregisterHotKey(Registration registration) {
    std::lock_guard lock(mutex_);
    registrations_.erase(registration);
}

void SimulatedKeyboard::pressHotKey(std::optional<HotKeyID> pressed) {
    std::weak_ptr<SimulatedKeyboard> weak = weak_from_this();
    runtime().mainQueue()->async([weak, pressed] {
        auto keyboard = weak.lock();
        if (!keyboard) {
            return;
        }
        std::vector<Handler> handlers;
        {
            std::lock_guard lock(keyboard->mutex_);
            for (const auto& [token, handler] : keyboard->handlers_) {
                handlers.push_back(handler);
            }
        }
        for (const Handler& handler : handlers) {
            const std::int32_t status = handler(pressed);
            std::lock_guard lock(keyboard->mutex_);
            keyboard->statuses_.push_back(status);
        }
    });
}

void SimulatedKeyboard::refuseHotKey(std::uint32_t keyCode, std::uint32_t modifiers) {
    std::lock_guard lock(mutex_);
    refused_.insert({keyCode, modifiers});
}

std::vector<SimulatedKeyboard::RegisteredHotKey> SimulatedKeyboard::registeredHotKeys() const {
    std::lock_guard lock(mutex_);
    std::vector<RegisteredHotKey> list;
    for (const auto& [registration, hotKey] : registrations_) {
        list.push_back(hotKey);
    }
    return list;
}

std::size_t SimulatedKeyboard::handlerCount() const {
    std::lock_guard lock(mutex_);
    return handlers_.size();
}

std::vector<std::int32_t> SimulatedKeyboard::hotKeyStatuses() const {
    std::lock_guard lock(mutex_);
    return statuses_;
}

}  // namespace vorsett
