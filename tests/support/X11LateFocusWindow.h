#pragma once

#include <unistd.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/x11/X11Connection.h"
#include "support/X11EventThread.h"

// A top-level window of the test process, on a connection and a thread of its
// own, that takes the focus the way the window manager offers it: its
// "WM_TAKE_FOCUS" messages are answered by taking the focus. Armed, it takes the
// focus once, late, as a busy client (a browser under load) answers the offer a
// desktop switch makes it on the way to the window the user chose: only once the
// window manager has made another window active, and then with the current
// time, so the focus it takes is not refused as older than that window's. While
// armed it answers no offer, and it takes the focus late whether an offer came
// or not (a window manager that goes to the chosen window without a stop on the
// way offers none): what the switcher sees is the same. Armed to hold the focus
// for a while, it then hands it back to the window it took it from, as a window
// that had the focus only on the way does.
namespace vorsett::test {

class X11LateFocusWindow {
  public:
    X11LateFocusWindow(const std::string& display, const std::string& title)
        : requests_(X11Connection::open(display)), events_(display) {
        if (!events_.isConnected() || !requests_) {
            return;
        }
        xcb_connection_t* connection = events_.connection();
        protocols_ = events_.atom("WM_PROTOCOLS");
        takeFocus_ = events_.atom("WM_TAKE_FOCUS");
        active_ = events_.atom("_NET_ACTIVE_WINDOW");
        // Substructure events bring the requests clients send the window manager too.
        const std::uint32_t rootMask =
            XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection, events_.root(), XCB_CW_EVENT_MASK, &rootMask);
        window_ = xcb_generate_id(connection);
        const std::uint32_t white = 0xFFFFFF;
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window_, events_.root(), 200, 150, 400,
                          300, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          XCB_CW_BACK_PIXEL, &white);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window_,
                            events_.atom("_NET_WM_NAME"), events_.atom("UTF8_STRING"), 8,
                            static_cast<std::uint32_t>(title.size()), title.data());
        const auto pid = static_cast<std::uint32_t>(getpid());
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window_, events_.atom("_NET_WM_PID"),
                            XCB_ATOM_CARDINAL, 32, 1, &pid);
        // Input: the window manager sets the focus and also offers it ("locally active").
        const std::uint32_t hints[9] = {1, 1};
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_HINTS,
                            XCB_ATOM_WM_HINTS, 32, 9, hints);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window_, protocols_, XCB_ATOM_ATOM,
                            32, 1, &takeFocus_);
        xcb_map_window(connection, window_);
        events_.start([this](const xcb_generic_event_t& event) { answer(event); });
    }

    xcb_window_t window() const { return window_; }

    // The focus is taken late, `after` once another window is active: a busy client's
    // answer comes some tens of milliseconds after the window the user chose got the
    // focus. With `requests`, that waits first for that many requests of other clients
    // to the window manager to activate a window other than this one, counted from now
    // (a switcher may ask for the window it switches to more than once), and then for
    // the window the last one asked for to be active. With `holdFor`, the focus is
    // handed back that long after it was taken: the window asks the window manager, as
    // a pager does, to make the window it took it from active again.
    void arm(std::chrono::milliseconds after, int requests = 0,
             std::optional<std::chrono::milliseconds> holdFor = std::nullopt) {
        delay_ = after;
        requestsStillToCome_ = requests;
        asked_ = XCB_WINDOW_NONE;
        handsBack_ = holdFor.has_value();
        holdFor_ = holdFor.value_or(std::chrono::milliseconds(0));
        waiting_ = true;
    }
    // Whether the armed window took the focus late, after another window's.
    bool tookFocusLate() const { return tookLate_; }
    // Whether the focus taken late was handed back (the request is sent).
    bool handedFocusBack() const { return handedBack_; }

  private:
    void takeFocus(xcb_timestamp_t time) {
        xcb_set_input_focus(events_.connection(), XCB_INPUT_FOCUS_PARENT, window_, time);
        xcb_flush(events_.connection());
    }

    // Asks the window manager, as a pager does, to make `window` active.
    void askToActivate(xcb_window_t window) {
        constexpr std::uint32_t fromPager = 2;
        requests_->sendRootMessage(window, active_, {fromPager, XCB_CURRENT_TIME, window_, 0, 0});
        requests_->flush();
    }

    // On the event thread.
    void answer(const xcb_generic_event_t& event) {
        const std::uint8_t type = event.response_type & 0x7F;
        if (type == XCB_CLIENT_MESSAGE) {
            const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
            if (message.type == protocols_ && message.data.data32[0] == takeFocus_) {
                if (!waiting_) {
                    takeFocus(message.data.data32[1]);
                }
            } else if (message.type == active_ && message.window != window_ &&
                       requestsStillToCome_ > 0) {
                asked_ = message.window;
                --requestsStillToCome_;
            }
        } else if (type == XCB_PROPERTY_NOTIFY && waiting_ && requestsStillToCome_ == 0) {
            const auto& change = reinterpret_cast<const xcb_property_notify_event_t&>(event);
            const std::uint32_t now = change.atom == active_ ? events_.rootValue(active_) : 0;
            // Another window given the focus after the last request counted (the overlay
            // closing, say) is not the one the request asked for.
            if (now != 0 && now != window_ && (asked_ == XCB_WINDOW_NONE || now == asked_)) {
                waiting_ = false;
                std::this_thread::sleep_for(delay_.load());
                takeFocus(XCB_CURRENT_TIME);
                tookLate_ = true;
                if (handsBack_) {
                    std::this_thread::sleep_for(holdFor_.load());
                    askToActivate(now);
                    handedBack_ = true;
                }
            }
        }
    }

    xcb_window_t window_ = XCB_WINDOW_NONE;
    xcb_atom_t protocols_ = XCB_ATOM_NONE;
    xcb_atom_t takeFocus_ = XCB_ATOM_NONE;
    xcb_atom_t active_ = XCB_ATOM_NONE;
    std::atomic<std::chrono::milliseconds> delay_{std::chrono::milliseconds(0)};
    std::atomic<bool> tookLate_ = false;
    std::atomic<bool> handsBack_ = false;
    std::atomic<std::chrono::milliseconds> holdFor_{std::chrono::milliseconds(0)};
    std::atomic<bool> handedBack_ = false;
    std::atomic<int> requestsStillToCome_ = 0;
    // The window the last request counted asked for.
    std::atomic<xcb_window_t> asked_ = XCB_WINDOW_NONE;
    std::atomic<bool> waiting_ = false;
    // The handing back's request, sent from the event thread only.
    std::shared_ptr<X11Connection> requests_;
    // Last, so that its thread ends before what it touches goes.
    X11EventThread events_;
};

}  // namespace vorsett::test
