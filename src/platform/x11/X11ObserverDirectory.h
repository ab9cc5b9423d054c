#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "platform/SystemIdentifiers.h"
#include "platform/x11/X11ClientWindows.h"
#include "platform/x11/X11EventHub.h"

namespace vorsett {

class X11AccessibilityObserver;

// Hands the event hub's events to the observers of the processes they
// concern: an event about a window to the observers of the process that owns
// it, a change of the active window to those of the processes it left and
// reached, a change of the client list to those whose windows changed. One
// listener of the hub for all observers, so an event costs the same however
// many processes are observed.
class X11ObserverDirectory : public std::enable_shared_from_this<X11ObserverDirectory> {
  public:
    static std::shared_ptr<X11ObserverDirectory> start(std::shared_ptr<X11EventHub> hub);
    ~X11ObserverDirectory();
    X11ObserverDirectory(const X11ObserverDirectory&) = delete;
    X11ObserverDirectory& operator=(const X11ObserverDirectory&) = delete;

    // Any thread.
    void add(ProcessIdentifier processIdentifier,
             const std::shared_ptr<X11AccessibilityObserver>& observer);
    // Once this returns the observer is handed no event it is not handling
    // already.
    void remove(ProcessIdentifier processIdentifier, const X11AccessibilityObserver* observer);

  private:
    explicit X11ObserverDirectory(std::shared_ptr<X11EventHub> hub);
    void handle(const X11EventHub::Event& event);  // hub thread
    // The processes whose windows differ between the two readings. Hub thread.
    std::set<ProcessIdentifier> regroup(const X11ClientWindows::State& before,
                                        const X11ClientWindows::State& now);
    void hand(const std::set<ProcessIdentifier>& concerned, const X11EventHub::Event& event);

    const std::shared_ptr<X11EventHub> hub_;
    const xcb_atom_t clientListAtom_;
    const xcb_atom_t activeAtom_;
    std::uint64_t listenerToken_ = 0;
    // The map as of the last event handed on: a window that went is found
    // there. Hub thread only.
    std::shared_ptr<const X11ClientWindows::State> last_;
    // Windows off the client list but not destroyed, with their process.
    // Hub thread only.
    std::map<xcb_window_t, ProcessIdentifier> departed_;

    std::mutex mutex_;
    std::multimap<ProcessIdentifier, std::weak_ptr<X11AccessibilityObserver>>
        observers_;  // guarded
};

}  // namespace vorsett
