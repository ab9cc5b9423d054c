// A hostile X client for scripts/bench-x11, on the display $DISPLAY names:
//   vorsett_hostile_client huge SECONDS     maps one managed window of 30000 by
//                                           30000 pixels and keeps it
//   vorsett_hostile_client rename SECONDS   maps one window and renames it as
//                                           fast as the server takes it
// Both end after SECONDS; `rename` prints the renames a second it reached.

#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

xcb_atom_t intern(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

xcb_window_t openWindow(xcb_connection_t* connection, std::uint16_t width, std::uint16_t height,
                        const std::string& title) {
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    const std::uint32_t background = 0xFF336699u;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, width, height,
                      0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL,
                      &background);
    static constexpr char windowClass[] = "hostile\0Hostile";
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS,
                        XCB_ATOM_STRING, 8, sizeof(windowClass), windowClass);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME,
                        XCB_ATOM_STRING, 8, title.size(), title.data());
    xcb_map_window(connection, window);
    xcb_flush(connection);
    return window;
}

void sync(xcb_connection_t* connection) {
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    const double seconds = argc > 2 ? std::atof(argv[2]) : 0;
    if ((mode != "huge" && mode != "rename") || !(seconds > 0)) {
        std::fprintf(stderr, "usage: vorsett_hostile_client huge|rename SECONDS\n");
        return 2;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        std::fprintf(stderr, "vorsett_hostile_client: no X server\n");
        return 1;
    }
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    if (mode == "huge") {
        openWindow(connection, 30000, 30000, "huge");
        sync(connection);
        std::this_thread::sleep_until(end);
        xcb_disconnect(connection);
        return 0;
    }
    const xcb_window_t window = openWindow(connection, 300, 200, "renamed");
    const xcb_atom_t name = intern(connection, "_NET_WM_NAME");
    const xcb_atom_t utf8 = intern(connection, "UTF8_STRING");
    const auto start = Clock::now();
    unsigned long renames = 0;
    while (Clock::now() < end && xcb_connection_has_error(connection) == 0) {
        // A round trip now and then keeps the client from running ahead of
        // the server by more than the server holds for it.
        for (int batch = 0; batch < 1000; ++batch, ++renames) {
            const std::string title = "title " + std::to_string(renames);
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, name, utf8, 8,
                                title.size(), title.data());
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME,
                                XCB_ATOM_STRING, 8, title.size(), title.data());
        }
        sync(connection);
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%.0f\n", renames / elapsed);
    xcb_disconnect(connection);
    return 0;
}
