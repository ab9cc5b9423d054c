#pragma once

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QProcess>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Keys.h"
#include "support/X11WindowProbes.h"

namespace vorsett::test {

// What the end-to-end tests look at on the desktop the program runs on.

// Ends a running program as a session ends it, with TERM; one that has not quit after
// `milliseconds` is killed, and the test fails. Says whether it quit when asked (a program
// that was not running did not).
inline bool terminateAsASessionDoes(QProcess& program, int milliseconds) {
    if (program.state() == QProcess::NotRunning) {
        return false;
    }
    program.terminate();
    if (program.waitForFinished(milliseconds)) {
        return true;
    }
    program.kill();
    program.waitForFinished();
    ADD_FAILURE() << "the program did not quit when asked";
    return false;
}

// Whether some other client holds the passive grab of Alt+Tab (the program,
// once it runs): ours is refused. A grab that succeeds is let go of at once.
inline bool altTabIsHeldByAnotherClient(X11Connection& server) {
    constexpr std::uint16_t tabKey = 48;
    std::optional<xcb_keycode_t> keycode = X11Keys::keycodeAt(tabKey);
    if (!keycode) {
        return false;
    }
    xcb_void_cookie_t cookie =
        xcb_grab_key_checked(server.raw(), 0, server.root(), XCB_MOD_MASK_1, *keycode,
                             XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    if (xcb_generic_error_t* error = xcb_request_check(server.raw(), cookie)) {
        std::free(error);
        return true;
    }
    xcb_ungrab_key(server.raw(), *keycode, server.root(), XCB_MOD_MASK_1);
    server.sync();
    return false;
}

// The client window the window manager lists under `title`; none when it lists
// no such window.
inline xcb_window_t clientTitled(X11Connection& server, const std::string& title) {
    for (xcb_window_t window : server.clientListStacking()) {
        if (server.windowTitle(window) == title) {
            return window;
        }
    }
    return XCB_WINDOW_NONE;
}

// The program's viewable window that no window manager manages (a managed
// one lies inside the window manager's frame), larger than its one-pixel
// probe: its overlay.
inline std::optional<xcb_window_t> mappedOverlay(X11Connection& server, std::uint32_t programPid) {
    X11Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(server.raw(), xcb_query_tree(server.raw(), server.root()), nullptr),
        &std::free);
    if (!tree) {
        return std::nullopt;
    }
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int index = 0; index < xcb_query_tree_children_length(tree.get()); ++index) {
        const xcb_window_t window = children[index];
        if (server.windowPID(window) != programPid || !server.isViewable(window).value_or(false)) {
            continue;
        }
        std::optional<Rect> frame = server.windowFrame(window);
        if (frame && frame->size.width > 1 && frame->size.height > 1) {
            return window;
        }
    }
    return std::nullopt;
}

}  // namespace vorsett::test
