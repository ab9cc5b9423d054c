#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "platform/x11/X11Connection.h"

namespace vorsett {

// One thread that listens to an X server for what the other pieces of the
// backend observe: property changes of the root window and of every managed
// client window, and client windows moving, resizing, mapping, unmapping and
// going away. It has a connection of its own, so its blocking wait never
// holds up requests made elsewhere. Listeners are called on the hub's thread,
// in the order they were added; they hand work to the main queue themselves.
class X11EventHub {
  public:
    struct Event {
        enum class Kind { propertyChanged, configured, mapped, unmapped, destroyed };
        Kind kind;
        xcb_window_t window = XCB_WINDOW_NONE;
        xcb_atom_t atom = XCB_ATOM_NONE;  // for propertyChanged
    };
    using Listener = std::function<void(const Event&)>;

    // Nothing when no server answers at `display`.
    static std::shared_ptr<X11EventHub> start(const std::string& display = {});
    ~X11EventHub();
    X11EventHub(const X11EventHub&) = delete;
    X11EventHub& operator=(const X11EventHub&) = delete;

    std::uint64_t addListener(Listener listener);
    // Once this returns the listener is not called again (unless it is the
    // caller itself, running on the hub's thread).
    void removeListener(std::uint64_t token);

    X11Connection& connection() { return *connection_; }
    void stop();

  private:
    explicit X11EventHub(std::shared_ptr<X11Connection> connection);
    void handle(const xcb_generic_event_t& event, xcb_atom_t clientListAtom,
                xcb_atom_t stackingAtom);
    void watchClients();
    void dispatch(const Event& event);

    std::shared_ptr<X11Connection> connection_;
    xcb_window_t wakeWindow_ = XCB_WINDOW_NONE;
    std::thread thread_;
    std::atomic<bool> stopping_{false};

    std::recursive_mutex listenersMutex_;
    std::map<std::uint64_t, Listener> listeners_;
    std::uint64_t nextToken_ = 1;
    std::set<xcb_window_t> watched_;  // hub thread only
};

}  // namespace vorsett
