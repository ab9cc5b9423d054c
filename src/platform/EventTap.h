#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Installed.h"
#include "platform/KeyEvent.h"
#include "platform/RunLoop.h"

namespace vorsett {

// The bit of an event type in an event mask; types of 64 and above have none.
constexpr std::uint64_t eventMaskBit(std::uint32_t type) {
    return type < 64 ? std::uint64_t{1} << type : 0;
}

// One key-event tap of the login session, as created: it filters every key
// down, key up and flag change before any application sees it, once its run
// loop source runs in some thread's run loop and it is enabled.
class KeyEventTap {
  public:
    virtual ~KeyEventTap() = default;

    // Any thread. The system also disables a tap on its own (a callback that
    // took too long, or user input) and tells the callback so.
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;
    // Any thread. Lets go of the keyboard where the tap holds it for a
    // session's keys, so that a window of the program that takes the
    // keyboard itself (a menu) can have it; the tap still sees every event.
    // Nothing where a tap holds no keyboard.
    virtual void releaseKeyboard() {}
};

// The key-event tap service of the window system.
class EventTap {
  public:
    // Receives one event on the thread whose run loop hosts the tap's source,
    // with its type (`EventTapType`), and answers whether to swallow it (true)
    // or pass it on unchanged (false). The two tap-disabled notices come with
    // an empty event and their answer is not looked at.
    using Callback = std::function<bool(std::uint32_t type, const KeyEvent& event)>;

    virtual ~EventTap() = default;

    // A session-level, head-inserted, filtering tap for the event types in
    // `eventMask`, created enabled; nothing when the system refuses it.
    virtual std::shared_ptr<KeyEventTap> createTap(std::uint64_t eventMask, Callback callback) = 0;

    // The run-loop source through which the tap's events reach a run loop;
    // nothing when it cannot be made.
    virtual std::shared_ptr<RunLoopSource> createRunLoopSource(
        const std::shared_ptr<KeyEventTap>& tap) = 0;

    // Whether Secure Event Input is on: while it is, key downs and key ups no
    // longer reach any tap (flag changes still do).
    virtual bool isSecureEventInputEnabled() = 0;

    // Why the last attempt to make a tap failed, in words for the user (a
    // shortcut another program holds, and which program that most likely
    // is); nothing once a tap was made, or where the system does not say.
    virtual std::optional<std::string> lastFailure() const { return std::nullopt; }
};

inline EventTap& eventTap() {
    return Installed<EventTap>::get();
}

}  // namespace vorsett
