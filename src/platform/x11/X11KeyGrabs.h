#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Keys.h"

namespace vorsett {

// The keys this program takes from everyone else. A passive grab of an
// opening shortcut on the root window makes its key press ours whichever
// window has focus (in every combination with Num Lock and Caps Lock, which
// would otherwise make the shortcut fail while they are on). While a switch
// session runs, an active grab of the whole keyboard makes every key ours.
class X11KeyGrabs {
  public:
    // Why a shortcut could not be taken, in words for the user.
    struct Refusal {
        std::string shortcut;  // as Linux users name it: "Alt+Tab"
        std::string message;
    };

    X11KeyGrabs(std::shared_ptr<X11Connection> connection,
                std::shared_ptr<const X11KeyboardLayout> layout);
    ~X11KeyGrabs();

    // Grabs the key at `virtualKeyCode` held with exactly the modifiers in
    // `flags`. Nothing on success; the refusal when another program holds
    // the combination already (then nothing of it stays grabbed).
    std::optional<Refusal> grab(std::uint16_t virtualKeyCode, std::uint64_t flags);
    void ungrabAll();

    // The whole keyboard for `window`, as of the server time `timestamp`.
    bool grabKeyboard(xcb_window_t window, xcb_timestamp_t timestamp);
    void ungrabKeyboard(xcb_timestamp_t timestamp);

    // "Alt+Tab", "Ctrl+Shift+Escape": the names X11 desktops use.
    std::string describe(std::uint16_t virtualKeyCode, std::uint64_t flags) const;

  private:
    // The name the running window manager gives itself, if one runs and
    // says it.
    std::optional<std::string> windowManagerName() const;

    struct Grab {
        xcb_keycode_t keycode;
        std::uint16_t state;
    };

    std::shared_ptr<X11Connection> connection_;
    std::shared_ptr<const X11KeyboardLayout> layout_;
    std::vector<Grab> grabs_;
};

}  // namespace vorsett
