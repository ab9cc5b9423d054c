#pragma once

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/x11/X11Connection.h"

// What the X server itself says about a window, beside what the window
// manager publishes: whether a window manager may manage it, where it lies
// in the root's stacking order, and whether it holds the keyboard focus.
namespace vorsett::test {

constexpr xcb_window_t noWindow = XCB_WINDOW_NONE;

template <typename Reply>
using X11Reply = std::unique_ptr<Reply, decltype(&std::free)>;

inline bool isOverrideRedirect(X11Connection& server, xcb_window_t window) {
    X11Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(server.raw(),
                                        xcb_get_window_attributes(server.raw(), window), nullptr),
        &std::free);
    return attributes && attributes->override_redirect != 0;
}

// The root's viewable child that lies above all others: a window manager's
// frame, or a window no window manager manages.
inline xcb_window_t topmostViewableTopLevel(X11Connection& server) {
    X11Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(server.raw(), xcb_query_tree(server.raw(), server.root()), nullptr),
        &std::free);
    if (!tree) {
        return XCB_WINDOW_NONE;
    }
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int index = xcb_query_tree_children_length(tree.get()) - 1; index >= 0; --index) {
        if (server.isViewable(children[index]).value_or(false)) {
            return children[index];
        }
    }
    return XCB_WINDOW_NONE;
}

// Whether the server's input focus is `window` or a window inside it.
inline bool holdsInputFocus(X11Connection& server, xcb_window_t window) {
    X11Reply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(server.raw(), xcb_get_input_focus(server.raw()), nullptr),
        &std::free);
    xcb_window_t focused = focus ? focus->focus : noWindow;
    while (focused != XCB_WINDOW_NONE && focused != server.root() && focused != window) {
        X11Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(server.raw(), xcb_query_tree(server.raw(), focused), nullptr),
            &std::free);
        focused = tree ? tree->parent : noWindow;
    }
    return focused != XCB_WINDOW_NONE && focused == window;
}

// Whether the window manager keeps `window` minimized ("WM_STATE" iconic): a
// window minimized on a desktop not shown has no "_NET_WM_STATE_HIDDEN" under
// every window manager.
inline bool isIconic(X11Connection& server, xcb_window_t window) {
    const xcb_atom_t state = server.atom("WM_STATE");
    X11Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(
            server.raw(), xcb_get_property(server.raw(), 0, window, state, state, 0, 1), nullptr),
        &std::free);
    constexpr std::uint32_t iconicState = 3;
    return reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) >= 4 &&
           *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get())) == iconicState;
}

// Whether the window manager lists `window` among the windows it manages.
inline bool isInClientList(X11Connection& server, xcb_window_t window) {
    const std::vector<xcb_window_t> clients = server.clientListStacking();
    return std::find(clients.begin(), clients.end(), window) != clients.end();
}

}  // namespace vorsett::test
