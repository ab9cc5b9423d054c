#pragma once

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/KeyboardLayout.h"
#include "platform/x11/X11Connection.h"

namespace vorsett {

// The translation between X11's keys and the program's stored key format.
//
// Virtual key codes number the keys of the ANSI keyboard by position, so an
// ordinary key is translated by position: the X key code of a key (an evdev
// code plus 8 under every current X server) names the same physical key on
// every layout. Modifiers are translated by what they do instead, because
// that is what a user means by them: Alt is Command, Super is Option.
namespace X11Keys {

// The virtual key code of the X key `keycode`, whose unshifted keysym is
// `keysym`; nothing for keys the stored format has no code for.
std::optional<std::uint16_t> virtualKeyCode(xcb_keycode_t keycode, xkb_keysym_t keysym);

// The X key code at the position of `virtualKeyCode`; nothing for modifier
// keys and codes without a key.
std::optional<xcb_keycode_t> keycodeAt(std::uint16_t virtualKeyCode);

// The modifier flags of an X modifier state (Shift, Lock, Control, Mod1 as
// Command, Mod4 as Option), and back. Other bits (Num Lock, mouse buttons)
// are ignored.
std::uint64_t modifierFlags(std::uint16_t state);
std::uint16_t modifierState(std::uint64_t flags);

// The flag a modifier key (by its virtual key code) contributes; 0 for any
// other key.
std::uint64_t modifierFlagOfKey(std::uint16_t virtualKeyCode);

}  // namespace X11Keys

// The user's keyboard layout as the X server has it, read through
// xkbcommon. `reload` picks up a layout or options the user switched to,
// `updateGroup` the group (the layout of several) now in use; whoever
// listens to the server's keyboard notices calls them.
class X11KeyboardLayout final : public KeyboardLayout {
  public:
    // Nothing when the server lacks the keyboard extension.
    static std::unique_ptr<X11KeyboardLayout> load(std::shared_ptr<X11Connection> connection);
    ~X11KeyboardLayout() override;

    std::optional<std::string> displayText(std::uint16_t keyCode) const override;
    bool reload();
    // The server's keyboard state changed to these modifiers and groups.
    void updateState(std::uint8_t baseModifiers, std::uint8_t latchedModifiers,
                     std::uint8_t lockedModifiers, std::int16_t baseGroup,
                     std::int16_t latchedGroup, std::uint8_t lockedGroup);

    // The unshifted keysym of an X key code in the current layout.
    xkb_keysym_t keysym(xcb_keycode_t keycode) const;
    // What the key types, unshifted or shifted; nothing for keys that type
    // nothing.
    std::optional<std::string> text(xcb_keycode_t keycode, bool shifted) const;

  private:
    xkb_keysym_t keysymAtLevel(xcb_keycode_t keycode, xkb_level_index_t level) const;
    explicit X11KeyboardLayout(std::shared_ptr<X11Connection> connection);

    std::shared_ptr<X11Connection> connection_;
    xkb_context* context_ = nullptr;
    std::int32_t deviceID_ = -1;
    mutable std::mutex mutex_;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* state_ = nullptr;
};

}  // namespace vorsett
