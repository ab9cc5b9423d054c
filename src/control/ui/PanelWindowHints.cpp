#include "control/ui/PanelWindowHints.h"

#include <QGuiApplication>
#include <QWidget>

#if defined(VORSETT_HAS_XCB) && __has_include(<QtGui/qguiapplication_platform.h>)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>
#endif

namespace vorsett {

#if defined(VORSETT_HAS_XCB) && __has_include(<QtGui/qguiapplication_platform.h>) && \
    QT_CONFIG(xcb)

namespace {

// The atoms of the hints, interned once per connection: each open of the
// overlay writes them, and a round trip per name to a busy server is time
// the user waits for the overlay.
struct PanelAtoms {
    xcb_atom_t state = XCB_ATOM_NONE;
    xcb_atom_t desktop = XCB_ATOM_NONE;
    xcb_atom_t skipTaskbar = XCB_ATOM_NONE;
    xcb_atom_t skipPager = XCB_ATOM_NONE;
    xcb_atom_t sticky = XCB_ATOM_NONE;
    xcb_atom_t above = XCB_ATOM_NONE;
};

PanelAtoms panelAtoms(xcb_connection_t* connection) {
    static xcb_connection_t* internedFor = nullptr;
    static PanelAtoms atoms;
    if (internedFor == connection) {
        return atoms;
    }
    const std::array<std::pair<const char*, xcb_atom_t PanelAtoms::*>, 6> names{{
        {"_NET_WM_STATE", &PanelAtoms::state},
        {"_NET_WM_DESKTOP", &PanelAtoms::desktop},
        {"_NET_WM_STATE_SKIP_TASKBAR", &PanelAtoms::skipTaskbar},
        {"_NET_WM_STATE_SKIP_PAGER", &PanelAtoms::skipPager},
        {"_NET_WM_STATE_STICKY", &PanelAtoms::sticky},
        {"_NET_WM_STATE_ABOVE", &PanelAtoms::above},
    }};
    // All requests first, then the replies: one round trip for the lot.
    std::array<xcb_intern_atom_cookie_t, names.size()> cookies{};
    for (std::size_t index = 0; index < names.size(); ++index) {
        cookies[index] = xcb_intern_atom(
            connection, 0, static_cast<std::uint16_t>(std::strlen(names[index].first)),
            names[index].first);
    }
    PanelAtoms interned;
    bool complete = true;
    for (std::size_t index = 0; index < names.size(); ++index) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookies[index], nullptr);
        if (reply == nullptr) {
            complete = false;
            continue;
        }
        interned.*(names[index].second) = reply->atom;
        std::free(reply);
    }
    // A connection that failed a request is asked again next time.
    if (complete) {
        atoms = interned;
        internedFor = connection;
    }
    return interned;
}

// Qt's own connection to the X server, so that requests follow the toolkit's
// own; none on other platforms.
xcb_connection_t* toolkitConnection() {
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    return x11 != nullptr ? x11->connection() : nullptr;
}

}  // namespace

void preparePanelWindowHints(QWidget& window) {
    xcb_connection_t* connection = toolkitConnection();
    if (connection == nullptr) {
        return;
    }
    const auto id = static_cast<xcb_window_t>(window.winId());
    const PanelAtoms atoms = panelAtoms(connection);
    if (atoms.state == XCB_ATOM_NONE || atoms.desktop == XCB_ATOM_NONE) {
        return;
    }
    // Qt merges its own states (above, for staying on top) into what the
    // property holds when it maps the window, so these survive the mapping.
    std::vector<xcb_atom_t> states;
    for (const xcb_atom_t atom : {atoms.skipTaskbar, atoms.skipPager, atoms.sticky, atoms.above}) {
        if (atom != XCB_ATOM_NONE) {
            states.push_back(atom);
        }
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atoms.state, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(states.size()), states.data());
    // The desktop number 0xFFFFFFFF means every desktop.
    const std::uint32_t allDesktops = 0xFFFFFFFFu;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atoms.desktop, XCB_ATOM_CARDINAL, 32,
                        1, &allDesktops);
    xcb_flush(connection);
}

void requestPanelWindowHints(QWidget& window) {
    xcb_connection_t* connection = toolkitConnection();
    if (connection == nullptr) {
        return;
    }
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const PanelAtoms atoms = panelAtoms(connection);
    const auto send = [&](xcb_atom_t type, std::uint32_t d0, std::uint32_t d1, std::uint32_t d2,
                          std::uint32_t d3) {
        if (type == XCB_ATOM_NONE) {
            return;
        }
        xcb_client_message_event_t message;
        std::memset(&message, 0, sizeof(message));
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = id;
        message.type = type;
        message.data.data32[0] = d0;
        message.data.data32[1] = d1;
        message.data.data32[2] = d2;
        message.data.data32[3] = d3;
        xcb_send_event(connection, 0, root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
    };
    // "_NET_WM_STATE" requests add up to two states each; 1 adds, and the
    // last field says an application asks.
    constexpr std::uint32_t add = 1;
    constexpr std::uint32_t fromApplication = 1;
    send(atoms.state, add, atoms.skipTaskbar, atoms.skipPager, fromApplication);
    send(atoms.state, add, atoms.sticky, atoms.above, fromApplication);
    send(atoms.desktop, 0xFFFFFFFFu, fromApplication, 0, 0);
    xcb_flush(connection);
}

bool mapUnmanagedPanel(QWidget& window) {
    xcb_connection_t* connection = toolkitConnection();
    if (connection == nullptr) {
        return false;
    }
    xcb_map_window(connection, static_cast<xcb_window_t>(window.winId()));
    xcb_flush(connection);
    return true;
}

bool takeUnmanagedPanelFocus(QWidget& window) {
    xcb_connection_t* connection = toolkitConnection();
    if (connection == nullptr) {
        return false;
    }
    // On the toolkit's own connection, so the request follows the mapping;
    // when the panel goes away the focus falls back to its parent, the root,
    // where the window manager gives it back to the user's window.
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT,
                        static_cast<xcb_window_t>(window.winId()), XCB_CURRENT_TIME);
    xcb_flush(connection);
    return true;
}

#else

void preparePanelWindowHints(QWidget& window) {
    (void)window;
}

void requestPanelWindowHints(QWidget& window) {
    (void)window;
}

bool mapUnmanagedPanel(QWidget& window) {
    (void)window;
    return false;
}

bool takeUnmanagedPanelFocus(QWidget& window) {
    (void)window;
    return false;
}

#endif

}  // namespace vorsett
