#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/x11/X11Connection.h"
#include "platform/x11/X11EventHub.h"

namespace vorsett {

// Whether the screen of an X11 desktop is locked. X11 has no standard lock
// notice: the screen counts as locked while the screen saver runs, or while
// another client holds both the keyboard and the pointer, as screen lockers
// do.
//
// With an event hub the saver's state is followed through the screen saver
// extension's notices, so asking whether the screen is locked asks the server
// nothing; without one it is asked each time. Who holds the keyboard is
// never asked by grabbing it (a key typed in that instant would be lost):
// the switcher's own grabs tell it, a press of its shortcut that went to
// another client or a keyboard grab refused, and a press that reached it
// again says the keyboard is free.
//
// Each change of the answer is handed to the change handler, on the thread
// that saw it (the hub's, the event tap's or the caller's).
class X11ScreenLock {
  public:
    explicit X11ScreenLock(std::shared_ptr<X11Connection> connection,
                           std::shared_ptr<X11EventHub> events = nullptr);
    ~X11ScreenLock();
    X11ScreenLock(const X11ScreenLock&) = delete;
    X11ScreenLock& operator=(const X11ScreenLock&) = delete;

    // Any thread.
    bool isLocked();

    // Called with the new state after each change; setting another handler
    // (or none) waits for a call in progress.
    void setChangeHandler(std::function<void(bool locked)> handler);

    // Another client took a press of the switcher's shortcut or refused it
    // the keyboard. Whether that client holds the pointer too tells a locker
    // from a password prompt; the pointer is asked with a grab let go at once.
    void keyboardHeldElsewhere();
    // A press of the shortcut reached the switcher's grab, or the switcher
    // had the keyboard: no other client holds it.
    void keyboardIsFree();

  private:
    bool screenSaverRuns();
    // Works out the state (reading the saver's anew when `readSaver`), hands
    // a change on and answers the state.
    bool update(bool readSaver);

    const std::shared_ptr<X11Connection> connection_;
    const std::shared_ptr<X11EventHub> events_;
    std::uint64_t listenerToken_ = 0;
    bool hasScreenSaver_ = false;
    bool followsSaver_ = false;

    std::mutex stateMutex_;
    bool saverRuns_ = false;         // guarded by stateMutex_
    bool lockerHoldsInput_ = false;  // guarded by stateMutex_
    bool reported_ = false;          // guarded by stateMutex_: the state last handed on

    std::mutex handlerMutex_;
    std::function<void(bool locked)> handler_;  // guarded by handlerMutex_
};

}  // namespace vorsett
