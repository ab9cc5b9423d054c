#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/EventTap.h"
#include "platform/x11/X11KeyGrabs.h"
#include "platform/x11/X11Keys.h"
#include "platform/x11/X11ScreenLock.h"

namespace vorsett {

// The key-event tap of an X11 desktop.
//
// X11 cannot hold an event back once a client may see it, so the tap is
// made of two halves. Seeing: every key press and release of the desktop
// arrives through XInput 2 raw events (`X11KeyboardMonitor`), becomes a key
// event or a flag change and is handed to the callback on the thread whose
// run loop hosts the tap's source. Taking: the opening shortcuts are grabbed
// on the root window while the tap lives, so their presses reach no other
// program; and from the first key down the callback swallows until every
// modifier is released, the whole keyboard is grabbed, so the keys of a
// running switch session (Tab again, arrows, Escape) stay ours too. What the
// callback answers for other events changes nothing: they have reached their
// window already.
//
// A tap cannot be made when another program holds one of the opening
// shortcuts; `lastFailure` then says which and how to free it.
class X11EventTap final : public EventTap {
  public:
    // One key combination to take from everyone else, in the stored format.
    struct Shortcut {
        std::uint16_t keyCode = 0;
        std::uint64_t flags = 0;
    };
    // The combinations to grab, read when a tap is made and when the grabs
    // are refreshed.
    using ShortcutSource = std::function<std::vector<Shortcut>()>;

    // Told each new reason the tap cannot be made or the shortcuts cannot
    // be grabbed, once: the retries that follow a refusal repeat it until
    // something changes. On the thread that asked for the tap.
    using FailureReport = std::function<void(const std::string& reason)>;

    X11EventTap(std::string display, std::shared_ptr<X11KeyboardLayout> layout,
                ShortcutSource shortcuts, FailureReport report = nullptr);
    ~X11EventTap() override;

    std::shared_ptr<KeyEventTap> createTap(std::uint64_t eventMask, Callback callback) override;
    std::shared_ptr<RunLoopSource> createRunLoopSource(
        const std::shared_ptr<KeyEventTap>& tap) override;
    // X11 has no Secure Event Input: no program can keep keys from the tap.
    bool isSecureEventInputEnabled() override { return false; }

    // Taps made from now on tell `lock` what their grabs learn of who holds
    // the keyboard.
    void reportKeyboardHoldersTo(std::shared_ptr<X11ScreenLock> lock);

    // Why the last attempt to make a tap failed, in words for the user;
    // nothing once a tap was made.
    std::optional<std::string> lastFailure() const override;

    // Grabs the shortcuts of the source again for the live tap, after the
    // user changed them. Nothing when they are all ours; else the refusal of
    // the first one another program holds (the others stay grabbed).
    std::optional<X11KeyGrabs::Refusal> refreshGrabs();

    // The server time of the newest key event any tap of this service saw,
    // or XCB_CURRENT_TIME before the first: the time window-manager requests
    // made on the user's behalf should carry.
    xcb_timestamp_t lastKeyTime() const { return lastKeyTime_->load(); }

  private:
    class Tap;
    class Source;

    // Records `reason` as the last failure; logs and reports it only when
    // it differs from the failure before.
    void noteFailure(std::string reason);

    const std::string display_;
    const std::shared_ptr<X11KeyboardLayout> layout_;
    const ShortcutSource shortcuts_;
    const FailureReport report_;
    const std::shared_ptr<std::atomic<xcb_timestamp_t>> lastKeyTime_;

    mutable std::mutex mutex_;
    std::shared_ptr<X11ScreenLock> screenLock_;
    std::optional<std::string> lastFailure_;
    // The refusal of the live tap's last refresh, said once like the above.
    std::optional<std::string> lastRefusal_;
    std::weak_ptr<Tap> liveTap_;
};

}  // namespace vorsett
