#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/SystemIdentifiers.h"
#include "platform/x11/X11Connection.h"

namespace vorsett {

// The client windows the window manager manages, each with the process that
// made it and its class, and the active one: one map kept current by the X
// server's events. A change of the client list reads only the windows that
// joined it (all in one round trip), so finding a window's process or a
// process's windows is a lookup, never a walk of the list with a request per
// window.
//
// The event hub owns the map and brings it up to date before it hands an
// event on, so a listener sees the map as of the event it is given. Readers on
// any thread get an immutable state; only the hub's thread changes it.
class X11ClientWindows {
  public:
    struct Client {
        // Absent when neither the server nor the window names a process.
        std::optional<ProcessIdentifier> processIdentifier;
        // The two parts of "WM_CLASS"; empty when it has none.
        std::string instance;
        std::string className;
        // Counts up as windows join: the lower, the longer it has been managed.
        std::uint64_t joined = 0;
    };

    using Clients = std::map<xcb_window_t, Client>;

    // A reading of the map. Its parts are shared between readings, so that
    // a change of the active window or of the stacking order copies no
    // client.
    class State {
      public:
        State();

        // Known windows bottom to top, as the window manager stacks them.
        const std::vector<xcb_window_t>& stacking() const { return order_->stacking; }
        const Clients& clients() const { return *clients_; }
        // Each process's windows, front to back.
        const std::map<ProcessIdentifier, std::vector<xcb_window_t>>& byProcess() const {
            return order_->byProcess;
        }
        const std::optional<xcb_window_t>& active() const { return active_; }

        const Client* client(xcb_window_t window) const;
        std::optional<ProcessIdentifier> processOf(xcb_window_t window) const;
        // Front to back; empty for a process without managed windows.
        const std::vector<xcb_window_t>& windowsOf(ProcessIdentifier processIdentifier) const;
        std::optional<ProcessIdentifier> activeProcess() const;
        // The window of the process that has been managed the longest.
        std::optional<xcb_window_t> oldestWindowOf(ProcessIdentifier processIdentifier) const;

      private:
        friend class X11ClientWindows;
        struct Order {
            std::vector<xcb_window_t> stacking;
            std::map<ProcessIdentifier, std::vector<xcb_window_t>> byProcess;
        };
        std::shared_ptr<const Clients> clients_;
        std::shared_ptr<const Order> order_;
        std::optional<xcb_window_t> active_;
    };

    // `connection` is the hub's; `clientEventMask` is what it selects on
    // every client window as the window joins, so that changes of its facts
    // come back as events.
    X11ClientWindows(X11Connection& connection, std::uint32_t clientEventMask);
    X11ClientWindows(const X11ClientWindows&) = delete;
    X11ClientWindows& operator=(const X11ClientWindows&) = delete;

    // Any thread: the state as of the last event handled.
    std::shared_ptr<const State> state() const;

    // Upkeep, on the hub's thread (and once before it starts): what an event
    // of each kind asks of the map. Each reads no more than the event
    // concerns; a broken connection changes nothing.
    void readAll();
    void clientListChanged();
    void activeWindowChanged();
    void factsChanged(xcb_window_t window);
    void destroyed(xcb_window_t window);

    // Whether a property change of a client window changes what the map
    // keeps of it.
    bool isFactProperty(xcb_atom_t atom) const {
        return atom == XCB_ATOM_WM_CLASS || atom == pidAtom_;
    }

  private:
    // Reads the facts of `windows` into `clients` (new windows join in list
    // order); a window that is gone leaves them.
    void readFacts(Clients& clients, const std::vector<xcb_window_t>& windows);
    // Publishes `clients` stacked as `stacking` (windows not among them left
    // out), with the active window as it was.
    void publish(std::shared_ptr<const Clients> clients, std::vector<xcb_window_t> stacking);
    void publish(State next);

    X11Connection& connection_;
    const std::uint32_t clientEventMask_;
    const xcb_atom_t pidAtom_;
    std::uint64_t nextJoined_ = 1;  // upkeep only

    mutable std::mutex mutex_;
    std::shared_ptr<const State> state_;  // guarded
};

}  // namespace vorsett
