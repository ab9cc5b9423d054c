#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

// A connection of a test's own to an X server, and a thread that hands each of
// its events to a handler until the connection is told to stop: for a window
// or a watcher that must answer the server while the test waits on something
// else.
namespace vorsett::test {

class X11EventThread {
  public:
    explicit X11EventThread(const std::string& display)
        : connection_(xcb_connect(display.c_str(), nullptr)) {
        if (xcb_connection_has_error(connection_) == 0) {
            root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
            stop_ = atom("_VORSETT_TEST_EVENT_THREAD_STOP");
            wake_ = xcb_generate_id(connection_);
            xcb_create_window(connection_, XCB_COPY_FROM_PARENT, wake_, root_, 0, 0, 1, 1, 0,
                              XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        }
    }

    ~X11EventThread() {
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

    X11EventThread(const X11EventThread&) = delete;
    X11EventThread& operator=(const X11EventThread&) = delete;

    bool isConnected() const { return root_ != XCB_WINDOW_NONE; }
    bool isReading() const { return reader_.joinable(); }
    xcb_connection_t* connection() const { return connection_; }
    xcb_window_t root() const { return root_; }

    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_,
            xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return value;
    }

    // The first 32-bit value of a property of the root (0 when it has none).
    std::uint32_t rootValue(xcb_atom_t property) {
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

    // Waits until the server has every request made so far, then hands each
    // event to `handle` on the thread.
    void start(std::function<void(const xcb_generic_event_t&)> handle) {
        std::free(
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        reader_ = std::thread([this, handle = std::move(handle)] {
            while (xcb_generic_event_t* event = xcb_wait_for_event(connection_)) {
                const bool stops =
                    (event->response_type & 0x7F) == XCB_CLIENT_MESSAGE &&
                    reinterpret_cast<xcb_client_message_event_t*>(event)->type == stop_;
                if (!stops) {
                    handle(*event);
                }
                std::free(event);
                if (stops) {
                    return;
                }
            }
        });
    }

  private:
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_window_t wake_ = XCB_WINDOW_NONE;
    xcb_atom_t stop_ = XCB_ATOM_NONE;
    std::thread reader_;
};

}  // namespace vorsett::test
