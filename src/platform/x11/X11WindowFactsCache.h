#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/x11/X11ClientWindows.h"
#include "platform/x11/X11Connection.h"

namespace vorsett {

// What the window list and the accessibility port read of managed client
// windows (frame, map state, types, states, owner, class, title), kept from
// one reading to the next until the event hub hears of a change of the window:
// any property change, a move or resize (the window manager tells the client
// of a move of its frame), a map or unmap. Showing another desktop or a change
// of the monitors drops everything. So a refresh of the inventory asks the
// server only about the windows that changed since the last one.
//
// Only windows the map of client windows lists are kept, and each goes with
// the window; a window found gone is asked about again next time. The hub
// owns the cache and tells it of changes before it hands an event on.
class X11WindowFactsCache {
  public:
    using Facts = X11Connection::WindowFacts;

    // Any thread: the facts of `windows` in their order, nothing for a window
    // that is gone. Those not kept are read through `connection` (never the
    // hub's own), all in one round trip; of those, the windows `clients`
    // lists are kept.
    std::vector<std::optional<Facts>> facts(X11Connection& connection,
                                            const std::vector<xcb_window_t>& windows,
                                            const X11ClientWindows::State& clients);

    // The hub's thread.
    void changed(xcb_window_t window);
    void changedAll();
    void gone(xcb_window_t window);
    // Keeps only the facts of windows `clients` lists.
    void keepOnly(const X11ClientWindows::State& clients);

  private:
    std::mutex mutex_;
    std::map<xcb_window_t, Facts> kept_;  // guarded
    // The change count when each window last changed, and when everything
    // did: a reading that began before stores nothing of it.
    std::uint64_t changes_ = 0;                        // guarded
    std::map<xcb_window_t, std::uint64_t> changedAt_;  // guarded
    std::uint64_t allChangedAt_ = 0;                   // guarded
    int readingsUnderway_ = 0;                         // guarded
};

}  // namespace vorsett
