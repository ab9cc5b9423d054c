#include "control/ui/PanelWindowHints.h"

#include <QGuiApplication>
#include <QWidget>

#if defined(VORSETT_HAS_XCB) && __has_include(<QtGui/qguiapplication_platform.h>)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
#endif

namespace vorsett {

#if defined(VORSETT_HAS_XCB) && __has_include(<QtGui/qguiapplication_platform.h>) && \
    QT_CONFIG(xcb)

namespace {

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (reply == nullptr) {
        return XCB_ATOM_NONE;
    }
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

}  // namespace

void preparePanelWindowHints(QWidget& window) {
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    if (x11 == nullptr || x11->connection() == nullptr) {
        return;
    }
    xcb_connection_t* connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_atom_t state = internAtom(connection, "_NET_WM_STATE");
    const xcb_atom_t desktop = internAtom(connection, "_NET_WM_DESKTOP");
    if (state == XCB_ATOM_NONE || desktop == XCB_ATOM_NONE) {
        return;
    }
    // Qt merges its own states (above, for staying on top) into what the
    // property holds when it maps the window, so these survive the mapping.
    std::vector<xcb_atom_t> states;
    for (const char* name : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER",
                             "_NET_WM_STATE_STICKY", "_NET_WM_STATE_ABOVE"}) {
        const xcb_atom_t atom = internAtom(connection, name);
        if (atom != XCB_ATOM_NONE) {
            states.push_back(atom);
        }
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(states.size()), states.data());
    // The desktop number 0xFFFFFFFF means every desktop.
    const std::uint32_t allDesktops = 0xFFFFFFFFu;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, desktop, XCB_ATOM_CARDINAL, 32, 1,
                        &allDesktops);
    xcb_flush(connection);
}

void requestPanelWindowHints(QWidget& window) {
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    if (x11 == nullptr || x11->connection() == nullptr) {
        return;
    }
    xcb_connection_t* connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const auto send = [&](const char* type, std::uint32_t d0, std::uint32_t d1, std::uint32_t d2,
                          std::uint32_t d3) {
        const xcb_atom_t atom = internAtom(connection, type);
        if (atom == XCB_ATOM_NONE) {
            return;
        }
        xcb_client_message_event_t message;
        std::memset(&message, 0, sizeof(message));
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = id;
        message.type = atom;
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
    send("_NET_WM_STATE", add, internAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
         internAtom(connection, "_NET_WM_STATE_SKIP_PAGER"), fromApplication);
    send("_NET_WM_STATE", add, internAtom(connection, "_NET_WM_STATE_STICKY"),
         internAtom(connection, "_NET_WM_STATE_ABOVE"), fromApplication);
    send("_NET_WM_DESKTOP", 0xFFFFFFFFu, fromApplication, 0, 0);
    xcb_flush(connection);
}

#else

void preparePanelWindowHints(QWidget& window) {
    (void)window;
}

void requestPanelWindowHints(QWidget& window) {
    (void)window;
}

#endif

}  // namespace vorsett
