#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/x11/X11ClientWindows.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11WindowFactsCache.h"

namespace vorsett {

// One thread that listens to an X server for what the other pieces of the
// backend observe: property changes of the root window and of every managed
// client window, client and top-level windows moving, resizing, mapping,
// unmapping and going away, monitors changing, and the screen saver starting
// and stopping. It has a connection of its own, so its
// blocking wait never holds up requests made elsewhere. Listeners are called on the hub's thread,
// in the order they were added, with no lock of the hub held (a listener may
// add and remove listeners, or wait for a thread that does); they hand work
// to the main queue themselves.
//
// The hub keeps the map of managed client windows (`clients`) and what is read
// of them (`windowFacts`), and brings both up to date before it hands an event
// on, so every listener sees them as of the event it is given.
//
// The events that have arrived by the time the hub takes one are handled
// together, and repeated property notices for the same window and property
// among them are handed on once: a listener reads the property's current
// value anyway, and a client that rewrites its title a thousand times a
// second must not make every listener read it a thousand times.
class X11EventHub {
  public:
    struct Event {
        enum class Kind {
            propertyChanged,
            configured,
            mapped,
            unmapped,
            destroyed,
            screenSaverChanged,  // the screen saver started or stopped
            displaysChanged,     // a monitor came, went, moved or changed size
        };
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
    // caller itself, running on the hub's thread, or a listener that thread
    // is running waits for the caller).
    void removeListener(std::uint64_t token);

    // The most events handled as one batch: about 3 MB of events at most in
    // memory at once. Large, so that a client renaming its window a million
    // times a second costs one read of its title per batch, and the hub keeps
    // up with it rather than leave the events piling up in the X server.
    static constexpr std::size_t batchLimit = 65536;

    X11Connection& connection() { return *connection_; }
    // How many batches of events the hub has handled. It moves on once a batch's changes are
    // in the map of clients and the facts cache, so a reading of either made after an
    // unchanged count is what a reading made then would be. Any thread.
    std::uint64_t changeCount() const { return changeCount_.load(std::memory_order_acquire); }
    // Any thread.
    const X11ClientWindows& clients() const { return clients_; }
    // What is read of client windows, kept until the hub hears of a change.
    // Any thread.
    X11WindowFactsCache& windowFacts() { return windowFacts_; }
    // The main monitor's top left in root coordinates, read again when the
    // monitors change. Any thread.
    Point mainDisplayOrigin() const;

    // Makes the hub hear of `window`'s property, structure and map changes
    // from now on (managed client windows are heard of anyway), and returns
    // once the server has taken the request, so that a reading made after it
    // returns misses no change. Any thread.
    void watch(xcb_window_t window);
    void stop();

  private:
    explicit X11EventHub(std::shared_ptr<X11Connection> connection);
    using EventPointer = std::unique_ptr<xcb_generic_event_t, decltype(&std::free)>;

    // The thread's loop: waits on `connection`, takes what else has arrived,
    // then handles the batch with the hub held, and ends when the hub stops
    // or is gone.
    static void run(const std::weak_ptr<X11EventHub>& weak, X11Connection& connection);
    void handleBatch(const std::vector<EventPointer>& batch);
    void handle(const xcb_generic_event_t& event);
    void dispatch(const Event& event);

    std::shared_ptr<X11Connection> connection_;
    xcb_window_t wakeWindow_ = XCB_WINDOW_NONE;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<std::uint64_t> changeCount_{0};

    std::mutex listenersMutex_;
    std::condition_variable listenerReturned_;
    // Shared, so a call takes a reference rather than a copy of the function:
    // every event of the desktop goes to every listener.
    std::map<std::uint64_t, std::shared_ptr<const Listener>> listeners_;  // guarded
    std::uint64_t nextToken_ = 1;                                         // guarded
    std::uint64_t runningToken_ = 0;  // guarded: the listener being called, or 0
    std::thread::id hubThread_;       // set before the thread runs a listener
    X11ClientWindows clients_;        // changed on the hub thread only
    xcb_atom_t clientListAtom_ = XCB_ATOM_NONE;
    xcb_atom_t stackingAtom_ = XCB_ATOM_NONE;
    xcb_atom_t activeAtom_ = XCB_ATOM_NONE;
    xcb_atom_t currentDesktopAtom_ = XCB_ATOM_NONE;
    X11WindowFactsCache windowFacts_;
    mutable std::mutex originMutex_;
    Point mainDisplayOrigin_;             // guarded by originMutex_
    std::uint8_t screenSaverNotify_ = 0;  // the saver's event code; 0 without it
    std::uint8_t randrEvents_ = 0;        // RandR's first event code; 0 without it
};

}  // namespace vorsett
