#include "platform/x11/X11KeyGrabs.h"

#include <array>
#include <cstdlib>

#include "platform/KeyEvent.h"
#include "platform/KeyboardLayout.h"
#include "platform/Strings.h"
#include "platform/Text.h"

namespace vorsett {

X11KeyGrabs::X11KeyGrabs(std::shared_ptr<X11Connection> connection,
                         std::shared_ptr<const X11KeyboardLayout> layout)
    : connection_(std::move(connection)), layout_(std::move(layout)) {}

X11KeyGrabs::~X11KeyGrabs() {
    ungrabAll();
}

std::string X11KeyGrabs::describe(std::uint16_t virtualKeyCode, std::uint64_t flags) const {
    std::optional<std::string> label = namedKeyName(virtualKeyCode);
    if (!label && layout_) {
        // Keys are named by their upper-case character, as on the keycaps.
        if (std::optional<std::string> text = layout_->displayText(virtualKeyCode)) {
            label = uppercased(*text);
        }
    }
    return modifierKeyNames(flags) + label.value_or("key " + std::to_string(virtualKeyCode));
}

std::optional<X11KeyGrabs::Refusal> X11KeyGrabs::grab(std::uint16_t virtualKeyCode,
                                                      std::uint64_t flags) {
    std::optional<xcb_keycode_t> keycode = X11Keys::keycodeAt(virtualKeyCode);
    std::string shortcut = describe(virtualKeyCode, flags);
    if (!keycode) {
        return Refusal{shortcut, localizedFormat("x11_shortcut_without_key", shortcut)};
    }
    // Caps Lock and Num Lock (Mod2 on every common layout) are ignored by
    // grabbing each combination of them.
    std::uint16_t state = X11Keys::modifierState(flags & ~ModifierFlags::capsLock);
    const std::array<std::uint16_t, 4> locks = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                                XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
    std::vector<Grab> made;
    bool refused = false;
    for (std::uint16_t lock : locks) {
        xcb_void_cookie_t cookie =
            xcb_grab_key_checked(connection_->raw(), 0, connection_->root(), state | lock, *keycode,
                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        if (xcb_generic_error_t* error = xcb_request_check(connection_->raw(), cookie)) {
            refused = true;
            std::free(error);
            break;
        }
        made.push_back({*keycode, static_cast<std::uint16_t>(state | lock)});
    }
    if (refused) {
        for (const Grab& grab : made) {
            xcb_ungrab_key(connection_->raw(), grab.keycode, connection_->root(), grab.state);
        }
        connection_->flush();
        // X11 does not say who holds a grab. On a desktop it is nearly always
        // the window manager, which binds Alt+Tab and its kin for its own
        // switcher, so that is the program the user is pointed to.
        std::optional<std::string> holder = windowManagerName();
        return Refusal{shortcut, holder
                                     ? localizedFormat("x11_shortcut_taken_by", shortcut, *holder)
                                     : localizedFormat("x11_shortcut_taken", shortcut)};
    }
    grabs_.insert(grabs_.end(), made.begin(), made.end());
    connection_->flush();
    return std::nullopt;
}

std::optional<std::string> X11KeyGrabs::windowManagerName() const {
    if (!connection_->windowManagerRuns()) {
        return std::nullopt;
    }
    auto check = connection_->cardinals(
        connection_->root(), connection_->atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW);
    if (!check || check->empty()) {
        return std::nullopt;
    }
    std::optional<std::string> name = connection_->windowTitle(check->front());
    if (!name) {
        return std::nullopt;
    }
    // Any client can write that name; it goes into a message line as text,
    // never with line breaks or terminal controls of its own.
    for (char& c : *name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            c = ' ';
        }
    }
    if (name->find_first_not_of(' ') == std::string::npos) {
        return std::nullopt;
    }
    return name;
}

void X11KeyGrabs::ungrabAll() {
    for (const Grab& grab : grabs_) {
        xcb_ungrab_key(connection_->raw(), grab.keycode, connection_->root(), grab.state);
    }
    grabs_.clear();
    // Letting go is finished when we return: a program that asks for the keys
    // next must find them free.
    connection_->sync();
}

bool X11KeyGrabs::grabKeyboard(xcb_window_t window, xcb_timestamp_t timestamp) {
    auto reply = std::unique_ptr<xcb_grab_keyboard_reply_t, decltype(&std::free)>(
        xcb_grab_keyboard_reply(connection_->raw(),
                                xcb_grab_keyboard(connection_->raw(), 0, window, timestamp,
                                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                nullptr),
        &std::free);
    return reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
}

void X11KeyGrabs::ungrabKeyboard(xcb_timestamp_t timestamp) {
    xcb_ungrab_keyboard(connection_->raw(), timestamp);
    connection_->flush();
}

}  // namespace vorsett
