#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "support/X11EventThread.h"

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
    explicit X11RootChangeLog(const std::string& display) : events_(display) {
        if (!events_.isConnected()) {
            return;
        }
        active_ = events_.atom("_NET_ACTIVE_WINDOW");
        desktop_ = events_.atom("_NET_CURRENT_DESKTOP");
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(events_.connection(), events_.root(), XCB_CW_EVENT_MASK,
                                     &mask);
        events_.start([this](const xcb_generic_event_t& event) {
            if ((event.response_type & 0x7F) != XCB_PROPERTY_NOTIFY) {
                return;
            }
            const auto& change = reinterpret_cast<const xcb_property_notify_event_t&>(event);
            if (change.window == events_.root() &&
                (change.atom == active_ || change.atom == desktop_)) {
                const std::uint32_t now = events_.rootValue(change.atom);
                std::lock_guard lock(mutex_);
                (change.atom == active_ ? activeWindows_ : desktops_).push_back(now);
            }
        });
    }

    bool isReading() const { return events_.isReading(); }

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
    mutable std::mutex mutex_;
    std::vector<std::uint32_t> activeWindows_;
    std::vector<std::uint32_t> desktops_;
    xcb_atom_t active_ = XCB_ATOM_NONE;
    xcb_atom_t desktop_ = XCB_ATOM_NONE;
    // Last, so that its thread ends before what it writes to goes.
    X11EventThread events_;
};

}  // namespace vorsett::test
