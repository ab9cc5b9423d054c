#include "platform/x11/X11SystemTray.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace vorsett {

std::optional<Color> X11SystemTray::foregroundColor(X11Connection& connection) {
    const xcb_atom_t selection =
        connection.atom("_NET_SYSTEM_TRAY_S" + std::to_string(connection.screenNumber()));
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(
            connection.raw(), xcb_get_selection_owner(connection.raw(), selection), nullptr),
        &std::free);
    if (!owner || owner->owner == XCB_WINDOW_NONE) {
        return std::nullopt;
    }
    // Four colours of three 16-bit components each: the foreground first,
    // then error, warning and success.
    std::optional<std::vector<std::uint32_t>> colors = connection.cardinals(
        owner->owner, connection.atom("_NET_SYSTEM_TRAY_COLORS"), XCB_ATOM_CARDINAL, 12);
    if (!colors || colors->size() < 3) {
        return std::nullopt;
    }
    auto component = [](std::uint32_t value) {
        return static_cast<double>(std::min<std::uint32_t>(value, 0xFFFF)) / 0xFFFF;
    };
    return Color{component((*colors)[0]), component((*colors)[1]), component((*colors)[2]), 1};
}

}  // namespace vorsett
