#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/Installed.h"
#include "platform/KeyEvent.h"

namespace vorsett {

// Identifies a registered hot key: the registering program's four-character
// signature and its own number.
struct HotKeyID {
    std::uint32_t signature = 0;
    std::uint32_t id = 0;
    friend bool operator==(const HotKeyID&, const HotKeyID&) = default;
};

// The modifier bits of the hot-key service (not those of key events).
namespace HotKeyModifier {
inline constexpr std::uint32_t command = 256;
inline constexpr std::uint32_t shift = 512;
inline constexpr std::uint32_t option = 2048;
inline constexpr std::uint32_t control = 4096;

// The hot-key modifier bits of key-event modifier flags.
inline std::uint32_t hotKeyModifiersOf(std::uint64_t flags) {
    std::uint32_t modifiers = 0;
    if ((flags & ModifierFlags::command) != 0) {
        modifiers += command;
    }
    if ((flags & ModifierFlags::shift) != 0) {
        modifiers += shift;
    }
    if ((flags & ModifierFlags::option) != 0) {
        modifiers += option;
    }
    if ((flags & ModifierFlags::control) != 0) {
        modifiers += control;
    }
    return modifiers;
}
}  // namespace HotKeyModifier

// Status answers of a hot-key handler.
namespace HotKeyStatus {
inline constexpr std::int32_t noError = 0;
inline constexpr std::int32_t eventNotHandled = -9874;
}  // namespace HotKeyStatus

// System-wide hot keys: key combinations registered with the window system that
// reach the program even while Secure Event Input keeps them from event taps.
class HotKeys {
  public:
    // A registered hot key or an installed handler; opaque.
    using Registration = std::uint64_t;
    using HandlerToken = std::uint64_t;
    // Called on the main queue for each press. The pressed hot key's identity is
    // nothing when the event carries none that can be read. Answers a status
    // (`HotKeyStatus`).
    using Handler = std::function<std::int32_t(const std::optional<HotKeyID>& pressed)>;

    virtual ~HotKeys() = default;

    virtual HandlerToken installHandler(Handler handler) = 0;
    virtual void removeHandler(HandlerToken token) = 0;

    // Registers `keyCode` with `modifiers` (`HotKeyModifier` bits); nothing
    // when the system refuses it (for one, when it is taken already).
    virtual std::optional<Registration> registerHotKey(std::uint32_t keyCode,
                                                       std::uint32_t modifiers, HotKeyID id) = 0;
    virtual void unregisterHotKey(Registration registration) = 0;
};

inline HotKeys& hotKeys() {
    return Installed<HotKeys>::get();
}

}  // namespace vorsett
