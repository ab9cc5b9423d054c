#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// What the window manager says is in front, change by change, from the moment
// the log is made: every value it gives the root's "_NET_ACTIVE_WINDOW" and
// "_NET_CURRENT_DESKTOP", read on a connection and a thread of the log's own.
// A window that held the focus for a moment shows here as it did on the
// user's screen, as a title bar that lit up. Each value is read when its
// change is announced; of two changes closer together than that read, the
// first may show as the second.
namespace vorsett::test {

class X11RootChangeLog {
  public:
    explicit X11RootChangeLog(const std::string& display) {
        connection_ = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(connection_) != 0) {
            return;
        }
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        active_ = atom("_NET_ACTIVE_WINDOW");
        desktop_ = atom("_NET_CURRENT_DESKTOP");
        stop_ = atom("_VORSETT_TEST_LOG_STOP");
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        wake_ = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, wake_, root_, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        // Once the server has the mask, no change after this line goes unseen.
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_),
                                            nullptr));
        reader_ = std::thread([this] { read(); });
    }

    ~X11RootChangeLog() {
        if (reader_.joinable()) {
            xcb_client_message_event_t event{};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = wake_;
            event.type = stop_;
            xcb_send_event(connection_, 0, wake_, XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char*>(&event));
            xcb_flush(connection_);
            reader_.join();
        }
        xcb_disconnect(connection_);
    }

    X11RootChangeLog(const X11RootChangeLog&) = delete;
    X11RootChangeLog& operator=(const X11RootChangeLog&) = delete;

    bool isReading() const { return reader_.joinable(); }

    // The active windows in the order they were announced (0: none).
    std::vector<std::uint32_t> activeWindows() const {
        std::lock_guard lock(mutex_);
        return activeWindows_;
    }
    // The current desktops in the order they were announced.
    std::vector<std::uint32_t> desktops() const {
        std::lock_guard lock(mutex_);
        return desktops_;
    }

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

    std::uint32_t value(xcb_atom_t property) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, root_, property, XCB_ATOM_ANY, 0, 1),
            nullptr);
        std::uint32_t result = 0;
        if (reply != nullptr && reply->format == 32 && xcb_get_property_value_length(reply) >= 4) {
            std::memcpy(&result, xcb_get_property_value(reply), sizeof result);
        }
        std::free(reply);
        return result;
    }

    void read() {
        while (xcb_generic_event_t* event = xcb_wait_for_event(connection_)) {
            const std::uint8_t type = event->response_type & 0x7F;
            if (type == XCB_CLIENT_MESSAGE &&
                reinterpret_cast<xcb_client_message_event_t*>(event)->type == stop_) {
                std::free(event);
                return;
            }
            if (type == XCB_PROPERTY_NOTIFY) {
                const auto* change = reinterpret_cast<xcb_property_notify_event_t*>(event);
                if (change->window == root_ &&
                    (change->atom == active_ || change->atom == desktop_)) {
                    const std::uint32_t now = value(change->atom);
                    std::lock_guard lock(mutex_);
                    (change->atom == active_ ? activeWindows_ : desktops_).push_back(now);
                }
            }
            std::free(event);
        }
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_window_t wake_ = XCB_WINDOW_NONE;
    xcb_atom_t active_ = XCB_ATOM_NONE;
    xcb_atom_t desktop_ = XCB_ATOM_NONE;
    xcb_atom_t stop_ = XCB_ATOM_NONE;
    mutable std::mutex mutex_;
    std::vector<std::uint32_t> activeWindows_;
    std::vector<std::uint32_t> desktops_;
    std::thread reader_;
};

}  // namespace vorsett::test
