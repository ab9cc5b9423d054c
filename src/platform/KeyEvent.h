#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vorsett {

// The device-independent modifier flags of a key event. The bit values are
// those of the desktop's event system, because stored shortcuts keep them.
struct ModifierFlags {
    static constexpr std::uint64_t capsLock = 0x10000;
    static constexpr std::uint64_t shift = 0x20000;
    static constexpr std::uint64_t control = 0x40000;
    static constexpr std::uint64_t option = 0x80000;
    static constexpr std::uint64_t command = 0x100000;
    static constexpr std::uint64_t numericPad = 0x200000;
    static constexpr std::uint64_t help = 0x400000;
    static constexpr std::uint64_t function = 0x800000;
};

// One keyboard event as the event tap and the windows see it. Key codes are
// virtual key codes (the numbering of the ANSI keyboard, independent of the
// layout).
struct KeyEvent {
    enum class Type : std::uint32_t {
        keyDown = 10,
        keyUp = 11,
        flagsChanged = 12,
    };

    Type type = Type::keyDown;
    std::uint16_t keyCode = 0;
    std::uint64_t modifierFlags = 0;
    bool isAutoRepeat = false;
    // What the key types with the modifiers held, and without them. Absent
    // for events that carry no text (flag changes).
    std::optional<std::string> characters;
    std::optional<std::string> charactersIgnoringModifiers;
    // Set by a tap that cannot hold this key back: the window with the
    // keyboard focus receives it whatever the tap answers. An X server's taps
    // only listen unless their program holds the keyboard.
    bool reachesFocusedWindow = false;

    friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// The event types a key-event tap callback receives, as unsigned 32-bit values:
// the three key event types and the two notices that the system disabled the
// tap (the two highest values, which no event mask can hold).
namespace EventTapType {
inline constexpr std::uint32_t keyDown = 10;
inline constexpr std::uint32_t keyUp = 11;
inline constexpr std::uint32_t flagsChanged = 12;
inline constexpr std::uint32_t tapDisabledByTimeout = 0xFFFFFFFE;
inline constexpr std::uint32_t tapDisabledByUserInput = 0xFFFFFFFF;
}  // namespace EventTapType

}  // namespace vorsett
