#pragma once

#include <gio/gio.h>
#include <xcb/xcb.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/x11/X11Connection.h"

namespace vorsett {

// Startup notification on X11, as desktops and window managers understand
// it: a launch gets an identifier that ends in the server time of the key
// press that asked for it; the new application takes it from
// DESKTOP_STARTUP_ID and sets it on its first window, so the window manager
// knows it was asked for and gives it the focus. A "new:" message announces
// the launch on the root window (a busy pointer, a taskbar entry) and a
// "remove:" message withdraws it when the launch failed.

// One message: its kind ("new", "remove") and its keys and values in order.
// Every value is quoted, with backslash before a quote or a backslash, so any
// text (a name with spaces, quotes) reads back as it was.
std::string startupNotificationMessage(
    const std::string& kind, const std::vector<std::pair<std::string, std::string>>& fields);

// Sends a message to every client listening on the root window: chunks of 20
// bytes, the first as "_NET_STARTUP_INFO_BEGIN", the rest as
// "_NET_STARTUP_INFO", the text ending with a zero byte.
void broadcastStartupNotification(X11Connection& connection, const std::string& message);

// A launch context that gives each launch an identifier and announces it.
// `userTime`: the server time of the user's request; XCB_CURRENT_TIME when
// unknown, and then the identifier carries no time. Owned by the caller
// (g_object_unref).
GAppLaunchContext* makeStartupLaunchContext(std::shared_ptr<X11Connection> connection,
                                            xcb_timestamp_t userTime);

}  // namespace vorsett
