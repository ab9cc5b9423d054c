#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vorsett {

// The user's current keyboard layout: what a key types. The desktop backend
// installs one that follows the layout the user picked; tests and the
// simulated desktop install `AnsiKeyboardLayout`.
class KeyboardLayout {
  public:
    virtual ~KeyboardLayout() = default;

    // The text (UTF-8) that the key at the virtual `keyCode` types with no
    // modifier held, for display rather than input (dead keys give their
    // accent). Nothing when the layout has no translation for the key.
    virtual std::optional<std::string> displayText(std::uint16_t keyCode) const = 0;
};

// Key names as a Linux desktop writes them in menus, hints and messages,
// never as another system's symbols. The stored Command flag is the Alt key
// and Option is Super, as the desktop backends translate them.

// The modifiers set in `flags`, each followed by "+", in the fixed order
// Ctrl, Super, Shift, Alt: "Shift+Alt+" for Shift and Command.
std::string modifierKeyNames(std::uint64_t flags);

// Whether `keyCode` is a virtual key code that names a key of the keyboard
// other than a modifier: a letter, digit or punctuation key, the ISO key, a
// key that types a control character, an editing or arrow key, a function
// key or a keypad key. Stored shortcuts hold nothing else.
bool isKeyboardKeyCode(std::int64_t keyCode);

// The name of the key at the virtual `keyCode` when it types no character
// ("Tab", "Return", "Esc", "Left", "F5"); nothing for the keys that type.
std::optional<std::string> namedKeyName(std::int64_t keyCode);

// The US ANSI layout, the one that virtual key codes are named after.
class AnsiKeyboardLayout final : public KeyboardLayout {
  public:
    std::optional<std::string> displayText(std::uint16_t keyCode) const override;
};

}  // namespace vorsett
