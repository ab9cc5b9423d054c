#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "platform/Accessibility.h"
#include "platform/Runtime.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11EventHub.h"
#include "platform/x11/X11ObserverDirectory.h"
#include "platform/x11/X11PortObserver.h"

namespace vorsett {

// Watches one process's windows through the event hub and delivers the
// accessibility notifications they amount to on the main queue: a window
// created, focus moving to one of its windows, a title changing, a window
// moving (on its desktop or to another one), resizing, minimizing, coming
// back or going away.
//
// The hub's thread only notes what changed; the windows are read on the
// `reads` queue, each once for all the changes noted since its last reading,
// and a notice waits on the main queue at most once per window and kind. So
// a client that renames its window a million times a second keeps neither
// the hub from its events nor the main queue from its work, and what is kept
// of the changes stays bounded by the windows there are.
class X11AccessibilityObserver final
    : public X11PortObserver<std::monostate>,
      public std::enable_shared_from_this<X11AccessibilityObserver> {
  public:
    // `reader` is the connection windows are read through: never the hub's
    // own, since a reply there would first pull in every event the server
    // holds for the hub, and a flood of them would be kept in memory at once.
    // The hub's events come through `directory`, only those about the
    // process's own windows.
    static std::shared_ptr<X11AccessibilityObserver> make(
        ProcessIdentifier processIdentifier, AXObserverCallback callback,
        std::function<Runtime&()> runtime, std::shared_ptr<X11EventHub> hub,
        std::shared_ptr<X11Connection> reader, std::shared_ptr<SerialQueue> reads,
        std::shared_ptr<X11ObserverDirectory> directory);
    ~X11AccessibilityObserver() override;

    AXError addNotification(const AXElement& element, const std::string& notification,
                            std::weak_ptr<void> context) override;

    // An event of the hub about the process's windows, the active window or
    // the client list. The hub's thread.
    void handle(const X11EventHub::Event& event);

    // What we last saw of a window, to tell a move from a resize and a
    // minimize from a return, and to tell one title change from the two
    // properties a client may write for it.
    struct Seen {
        std::optional<Rect> frame;
        bool minimized = false;
        std::optional<std::string> title;
        std::optional<std::uint32_t> desktop;  // "_NET_WM_DESKTOP"
    };
    // The notices for what differs between what was told of a window and
    // what a reading finds now, whichever change woke the reading: a reading
    // woken by a rename can already see a minimize whose own event the hub
    // has not passed on yet, and that event then finds nothing new. A reading
    // that could not read the window's frame found a window that is gone and
    // tells nothing.
    static std::vector<std::string> noticesBetween(const Seen& told, const Seen& now);

  private:
    X11AccessibilityObserver(ProcessIdentifier processIdentifier, AXObserverCallback callback,
                             std::function<Runtime&()> runtime, std::shared_ptr<X11EventHub> hub,
                             std::shared_ptr<X11Connection> reader,
                             std::shared_ptr<SerialQueue> reads,
                             std::shared_ptr<X11ObserverDirectory> directory);

    // What a window's reading is due for.
    enum Aspect : unsigned { created = 1, title = 2, state = 4, frame = 8, desktop = 16 };

    void scheduleReading();
    void readChanges();  // `reads_` queue
    void deliver(const AXElement& target, const AXElement& subject, const std::string& name);
    // The process's windows, from the hub's map.
    std::vector<xcb_window_t> ownWindows();
    Seen look(xcb_window_t window);

    const std::shared_ptr<X11EventHub> hub_;
    const std::shared_ptr<X11Connection> reader_;
    const std::shared_ptr<SerialQueue> reads_;
    const std::shared_ptr<X11ObserverDirectory> directory_;
    // The atoms events are told by, interned once: every event of the
    // desktop passes through every observer.
    struct Atoms {
        xcb_atom_t clientList, activeWindow, name, state, desktop;
    };
    const Atoms atoms_;

    mutable std::mutex mutex_;
    std::set<xcb_window_t> knownWindows_;
    std::map<xcb_window_t, Seen> seen_;
    std::optional<xcb_window_t> focused_;
    std::map<xcb_window_t, unsigned> dirty_;   // aspects to read, by window
    std::optional<xcb_window_t> focusToTell_;  // the focus moved here since the last round
    bool readingScheduled_ = false;
    // Notices posted to the main queue and not yet handed on.
    std::set<std::pair<xcb_window_t, std::string>> undelivered_;
};

}  // namespace vorsett
