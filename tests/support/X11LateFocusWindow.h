#pragma once

#include <unistd.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

// A top-level window of the test process, on a connection and a thread of its
// own, that takes the focus the way the window manager offers it: its
// "WM_TAKE_FOCUS" messages are answered by taking the focus. Armed, it answers
// the next one late, as a busy client (a browser under load) does: only once
// the window manager has made another window active after offering it the
// focus, and then with the current time, so the focus it takes is not refused
// as older than that window's. That is what a window does that a desktop switch
// falls back to on the way to the window the user chose.
namespace vorsett::test {

class X11LateFocusWindow {
  public:
    X11LateFocusWindow(const std::string& display, const std::string& title) {
        connection_ = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(connection_) != 0) {
            return;
        }
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        protocols_ = atom("WM_PROTOCOLS");
        takeFocus_ = atom("WM_TAKE_FOCUS");
        active_ = atom("_NET_ACTIVE_WINDOW");
        stop_ = atom("_VORSETT_TEST_WINDOW_STOP");
        const std::uint32_t rootMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &rootMask);
        window_ = xcb_generate_id(connection_);
        const std::uint32_t values[] = {0xFFFFFF};
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, root_, 200, 150, 400, 300, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL,
                          values);
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, atom("_NET_WM_NAME"),
                            atom("UTF8_STRING"), 8, static_cast<std::uint32_t>(title.size()),
                            title.data());
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME,
                            XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(title.size()),
                            title.data());
        const std::uint32_t pid = static_cast<std::uint32_t>(getpid());
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, atom("_NET_WM_PID"),
                            XCB_ATOM_CARDINAL, 32, 1, &pid);
        // Input: the window manager sets the focus and also offers it ("locally active").
        const std::uint32_t hints[9] = {1, 1};
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_HINTS,
                            XCB_ATOM_WM_HINTS, 32, 9, hints);
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, protocols_, XCB_ATOM_ATOM,
                            32, 1, &takeFocus_);
        xcb_map_window(connection_, window_);
        xcb_flush(connection_);
        reader_ = std::thread([this] { read(); });
    }

    ~X11LateFocusWindow() {
        if (reader_.joinable()) {
            xcb_client_message_event_t event{};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = window_;
            event.type = stop_;
            xcb_send_event(connection_, 0, window_, XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char*>(&event));
            xcb_flush(connection_);
            reader_.join();
        }
        xcb_disconnect(connection_);
    }

    X11LateFocusWindow(const X11LateFocusWindow&) = delete;
    X11LateFocusWindow& operator=(const X11LateFocusWindow&) = delete;

    xcb_window_t window() const { return window_; }

    // The next offer of the focus is answered late.
    void arm() { armed_ = true; }
    // Whether an armed offer was answered: the focus was taken after another window's.
    bool tookFocusLate() const { return tookLate_; }

  private:
    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_,
            xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return value;
    }

    std::uint32_t activeWindow() {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, 0, root_, active_, XCB_ATOM_WINDOW, 0, 1), nullptr);
        std::uint32_t result = 0;
        if (reply != nullptr && xcb_get_property_value_length(reply) >= 4) {
            std::memcpy(&result, xcb_get_property_value(reply), sizeof result);
        }
        std::free(reply);
        return result;
    }

    void takeFocus(xcb_timestamp_t time) {
        xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_PARENT, window_, time);
        xcb_flush(connection_);
    }

    void read() {
        bool waiting = false;
        while (xcb_generic_event_t* event = xcb_wait_for_event(connection_)) {
            const std::uint8_t type = event->response_type & 0x7F;
            if (type == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                if (message->type == stop_) {
                    std::free(event);
                    return;
                }
                if (message->type == protocols_ && message->data.data32[0] == takeFocus_) {
                    if (armed_.exchange(false)) {
                        waiting = true;
                    } else {
                        takeFocus(message->data.data32[1]);
                    }
                }
            } else if (type == XCB_PROPERTY_NOTIFY && waiting) {
                const auto* change = reinterpret_cast<xcb_property_notify_event_t*>(event);
                const std::uint32_t now = change->atom == active_ ? activeWindow() : 0;
                if (now != 0 && now != window_) {
                    waiting = false;
                    takeFocus(XCB_CURRENT_TIME);
                    tookLate_ = true;
                }
            }
            std::free(event);
        }
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_window_t window_ = XCB_WINDOW_NONE;
    xcb_atom_t protocols_ = XCB_ATOM_NONE;
    xcb_atom_t takeFocus_ = XCB_ATOM_NONE;
    xcb_atom_t active_ = XCB_ATOM_NONE;
    xcb_atom_t stop_ = XCB_ATOM_NONE;
    std::atomic<bool> armed_ = false;
    std::atomic<bool> tookLate_ = false;
    std::thread reader_;
};

}  // namespace vorsett::test
