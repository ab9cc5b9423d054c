#include "control/SecureInputHotKeys.h"

#include <limits>

#include "platform/Confinement.h"
#include "platform/KeyEvent.h"

namespace vorsett {

std::shared_ptr<SecureInputHotKeys> SecureInputHotKeys::make(
    std::function<void(OpeningShortcut)> onPress) {
    return std::shared_ptr<SecureInputHotKeys>(new SecureInputHotKeys(std::move(onPress)));
}

SecureInputHotKeys::SecureInputHotKeys(std::function<void(OpeningShortcut)> onPress)
    : onPress_(std::move(onPress)) {}

SecureInputHotKeys::~SecureInputHotKeys() {
    if (!Installed<HotKeys>::isInstalled()) {
        return;
    }
    unregisterAll();
    if (handler_) {
        hotKeys().removeHandler(*handler_);
    }
}

std::uint32_t SecureInputHotKeys::hotKeyModifiers(std::uint64_t flags) {
    return HotKeyModifier::hotKeyModifiersOf(flags);
}

void SecureInputHotKeys::registerShortcuts(const OpeningShortcutTable& shortcuts) {
    VORSETT_ASSERT_MAIN_QUEUE();
    unregisterAll();
    if (!handler_) {
        std::weak_ptr<SecureInputHotKeys> weak = weak_from_this();
        handler_ = hotKeys().installHandler([weak](const std::optional<HotKeyID>& pressed) {
            auto self = weak.lock();
            return self ? self->handlePress(pressed) : HotKeyStatus::eventNotHandled;
        });
    }
    for (const auto& [kind, shortcut] : shortcuts) {
        // A damaged setting may carry any 64-bit number; only a key code the
        // service can hold is registered.
        if (shortcut.keyCode < 0 || shortcut.keyCode > std::numeric_limits<std::uint32_t>::max()) {
            continue;
        }
        std::optional<HotKeys::Registration> registration =
            hotKeys().registerHotKey(static_cast<std::uint32_t>(shortcut.keyCode),
                                     hotKeyModifiers(shortcut.modifierRawValue),
                                     HotKeyID{signature, static_cast<std::uint32_t>(kind)});
        if (registration) {
            registrations_.push_back(*registration);
        }
    }
}

void SecureInputHotKeys::unregisterAll() {
    VORSETT_ASSERT_MAIN_QUEUE();
    for (HotKeys::Registration registration : registrations_) {
        hotKeys().unregisterHotKey(registration);
    }
    registrations_.clear();
}

std::int32_t SecureInputHotKeys::handlePress(const std::optional<HotKeyID>& pressed) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!pressed || pressed->signature != signature) {
        return HotKeyStatus::eventNotHandled;
    }
    std::optional<OpeningShortcut> kind = openingShortcutFromRawValue(pressed->id);
    if (!kind) {
        return HotKeyStatus::eventNotHandled;
    }
    if (onPress_) {
        onPress_(*kind);
    }
    return HotKeyStatus::noError;
}

}  // namespace vorsett
