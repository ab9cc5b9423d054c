#include "platform/x11/X11EventTap.h"

#include <algorithm>
#include <cstdlib>
#include <deque>

#include "platform/Log.h"
#include "platform/x11/X11KeyboardMonitor.h"

namespace vorsett {

namespace {

constexpr std::uint64_t heldModifiers =
    ModifierFlags::shift | ModifierFlags::control | ModifierFlags::option | ModifierFlags::command;

const Logger& tapLog() {
    static const Logger log{"X11EventTap"};
    return log;
}

}  // namespace

class X11EventTap::Tap final : public KeyEventTap {
  public:
    // What the monitor's thread needs to hand an event on. The monitor thread
    // holds this and never the tap itself, so the tap is never destroyed on
    // the thread its destructor has to stop.
    struct Channel {
        explicit Channel(std::uint64_t eventMask) : mask(eventMask) {}

        // The shortcuts are grabbed when the tap is made, before its source
        // runs on a thread: from now on until then, what comes is kept, so
        // that a shortcut pressed in between (by a user who types at once)
        // is not taken from the focused window and then lost.
        void holdUntilScheduled() {
            std::lock_guard lock(mutex);
            held.clear();
            holding = true;
        }
        void setLoop(const std::shared_ptr<RunLoop>& newLoop) {
            std::lock_guard lock(mutex);
            loop = newLoop;
            if (newLoop) {
                for (std::function<void()>& work : held) {
                    newLoop->perform(std::move(work));
                }
            }
            held.clear();
            holding = false;
        }
        // Hands `work` to the loop hosting the source, or keeps it while the
        // tap waits for its first loop; dropped otherwise.
        void perform(std::function<void()> work) {
            std::lock_guard lock(mutex);
            if (std::shared_ptr<RunLoop> current = loop.lock()) {
                current->perform(std::move(work));
            } else if (holding && held.size() < maximumHeld) {
                held.push_back(std::move(work));
            }
        }

        // Far more keys than anyone types while a tap starts.
        static constexpr std::size_t maximumHeld = 256;
        const std::uint64_t mask;
        std::atomic<bool> enabled{true};
        std::mutex mutex;
        std::weak_ptr<RunLoop> loop;              // guarded by mutex
        bool holding = false;                     // guarded by mutex
        std::vector<std::function<void()>> held;  // guarded by mutex
        std::weak_ptr<Tap> tap;
    };

    Tap(Callback callback, std::shared_ptr<Channel> channel,
        std::unique_ptr<X11KeyboardMonitor> monitor, std::shared_ptr<X11Connection> grabConnection,
        std::shared_ptr<const X11KeyboardLayout> layout, std::shared_ptr<X11ScreenLock> screenLock)
        : callback_(std::move(callback)),
          channel_(std::move(channel)),
          monitor_(std::move(monitor)),
          grabConnection_(std::move(grabConnection)),
          grabs_(std::make_unique<X11KeyGrabs>(grabConnection_, std::move(layout))),
          screenLock_(std::move(screenLock)) {}

    ~Tap() override {
        monitor_->stop();
        releaseKeyboard();
        grabs_->ungrabAll();
    }

    void setEnabled(bool enabled) override {
        channel_->enabled.store(enabled);
        if (!enabled) {
            releaseKeyboard();
        }
    }
    bool isEnabled() const override { return channel_->enabled.load(); }

    void releaseKeyboard() override {
        std::lock_guard lock(keyboardMutex_);
        if (keyboardGrabbed_) {
            grabs_->ungrabKeyboard(XCB_CURRENT_TIME);
            keyboardGrabbed_ = false;
            // Taken by the server before whatever grabs next on another
            // connection asks.
            grabConnection_->sync();
        }
    }

    const std::shared_ptr<Channel>& channel() const { return channel_; }

    // On the thread whose run loop hosts the tap's source; `time` is the
    // server time of the key.
    void deliver(std::uint32_t type, const KeyEvent& event, xcb_timestamp_t time) {
        if (!channel_->enabled.load()) {
            return;
        }
        KeyEvent seen = event;
        if (type == EventTapType::keyDown) {
            const Receiver receiver = receiverOf(event, time);
            if (receiver == Receiver::anotherClient) {
                if (screenLock_) {
                    screenLock_->keyboardHeldElsewhere();
                }
                // Another client holds the keyboard (a screen locker, a
                // password prompt): the press is its own, and no session
                // opens behind it.
                return;
            }
            seen.reachesFocusedWindow = receiver == Receiver::focusedWindow;
            if (receiver == Receiver::shortcutTaken && screenLock_) {
                screenLock_->keyboardIsFree();
            }
        }
        const bool swallowed = callback_(type, seen);
        // The keyboard is ours from the first key down the callback takes
        // until every modifier is up: a session's keys must not reach the
        // focused window, and a grab that outlived the held modifiers would
        // take the user's typing.
        const bool modifiersHeld = (event.modifierFlags & heldModifiers) != 0;
        bool refused = false;
        bool grabbedNow = false;
        {
            std::lock_guard lock(keyboardMutex_);
            collectGrabbedPresses();
            const bool wanted = modifiersHeld && channel_->enabled.load() &&
                                (keyboardGrabbed_ || (type == EventTapType::keyDown && swallowed));
            if (wanted && !keyboardGrabbed_) {
                keyboardGrabbed_ = grabs_->grabKeyboard(grabConnection_->root(), XCB_CURRENT_TIME);
                refused = !keyboardGrabbed_;
                grabbedNow = keyboardGrabbed_;
            } else if (!wanted && keyboardGrabbed_) {
                grabs_->ungrabKeyboard(XCB_CURRENT_TIME);
                keyboardGrabbed_ = false;
            }
        }
        if (screenLock_ && refused) {
            screenLock_->keyboardHeldElsewhere();
        } else if (screenLock_ && grabbedNow) {
            screenLock_->keyboardIsFree();
        }
        if (refused) {
            // Without the keyboard the session's keys would reach another
            // window: the session is given up, as when the tap is disabled
            // by user input.
            tapLog().error("The keyboard is held by another program; the switch was abandoned");
            callback_(EventTapType::tapDisabledByUserInput, KeyEvent{});
        }
    }

    // Grabs each combination; answers the first refusal, keeping the rest.
    std::optional<X11KeyGrabs::Refusal> grab(const std::vector<Shortcut>& shortcuts) {
        std::lock_guard lock(grabsMutex_);
        grabs_->ungrabAll();
        grabbed_ = shortcuts;
        std::optional<X11KeyGrabs::Refusal> first;
        for (const Shortcut& shortcut : shortcuts) {
            std::optional<X11KeyGrabs::Refusal> refusal =
                grabs_->grab(shortcut.keyCode, shortcut.flags);
            if (refusal && !first) {
                first = std::move(refusal);
            }
        }
        return first;
    }

  private:
    // Who the server gave a key press to.
    enum class Receiver {
        us,             // held back by our keyboard grab
        shortcutTaken,  // held back by the grab of one of our shortcuts
        anotherClient,  // a client holding the keyboard took our shortcut
        focusedWindow,  // no grab of ours took it: it went where the focus is
    };

    // The raw events show every press whoever has the keyboard; the grabs
    // make the server send ours to the grab connection as well. A press of
    // one of our shortcuts that did not come there went to a client holding
    // the keyboard. Other keys, while no session holds the keyboard, reach
    // the focused window whatever the callback answers.
    Receiver receiverOf(const KeyEvent& event, xcb_timestamp_t time) {
        bool shortcut = false;
        {
            std::lock_guard lock(grabsMutex_);
            const auto matches = [&](const Shortcut& grabbed) {
                return grabbed.keyCode == event.keyCode &&
                       (grabbed.flags & heldModifiers) == (event.modifierFlags & heldModifiers);
            };
            shortcut = std::any_of(grabbed_.begin(), grabbed_.end(), matches);
        }
        std::optional<xcb_keycode_t> keycode = X11Keys::keycodeAt(event.keyCode);
        std::lock_guard lock(keyboardMutex_);
        if (keyboardGrabbed_) {
            return Receiver::us;
        }
        if (!shortcut || !keycode) {
            return Receiver::focusedWindow;
        }
        collectGrabbedPresses();
        if (!takePress(*keycode, time)) {
            // The grab connection's copy may still be on its way; once the
            // server answers a request sent now, it has arrived if it was
            // sent at all, because the server made it with the raw event.
            grabConnection_->sync();
            collectGrabbedPresses();
            if (!takePress(*keycode, time)) {
                return Receiver::anotherClient;
            }
        }
        return Receiver::shortcutTaken;
    }

    // Keyboard lock held. Keeps the presses that reached the grab
    // connection, the newest few, and drops its other events.
    void collectGrabbedPresses() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(grabConnection_->raw())) {
            if ((event->response_type & 0x7F) == XCB_KEY_PRESS) {
                const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event);
                grabbedPresses_.emplace_back(press->detail, press->time);
                if (grabbedPresses_.size() > 64) {
                    grabbedPresses_.pop_front();
                }
            }
            std::free(event);
        }
    }

    // Keyboard lock held.
    bool takePress(xcb_keycode_t keycode, xcb_timestamp_t time) {
        auto found = std::find(grabbedPresses_.begin(), grabbedPresses_.end(),
                               std::make_pair(keycode, time));
        if (found == grabbedPresses_.end()) {
            return false;
        }
        grabbedPresses_.erase(grabbedPresses_.begin(), found + 1);
        return true;
    }

    const Callback callback_;
    const std::shared_ptr<Channel> channel_;
    const std::unique_ptr<X11KeyboardMonitor> monitor_;
    // Grabs live on a connection of their own: the server hands the
    // grabbing client its keys through the grab alone, so the monitor's
    // connection would stop seeing raw events while it held one.
    const std::shared_ptr<X11Connection> grabConnection_;
    std::mutex grabsMutex_;
    const std::unique_ptr<X11KeyGrabs> grabs_;
    std::vector<Shortcut> grabbed_;  // guarded by grabsMutex_
    std::mutex keyboardMutex_;
    bool keyboardGrabbed_ = false;  // guarded by keyboardMutex_
    // Presses the server sent to the grab connection: key code and time.
    std::deque<std::pair<xcb_keycode_t, xcb_timestamp_t>> grabbedPresses_;  // keyboardMutex_
    // Told what the grabs learn of who holds the keyboard; may be null.
    const std::shared_ptr<X11ScreenLock> screenLock_;
};

// The tap's port in a run loop: while scheduled, the tap's events run there.
class X11EventTap::Source final : public RunLoopSource {
  public:
    explicit Source(std::shared_ptr<Tap> tap) : tap_(std::move(tap)) {}

    void scheduled(const std::shared_ptr<RunLoop>& loop) override {
        tap_->channel()->setLoop(loop);
    }
    void cancelled(const std::shared_ptr<RunLoop>&) override { tap_->channel()->setLoop(nullptr); }

  private:
    std::shared_ptr<Tap> tap_;
};

X11EventTap::X11EventTap(std::string display, std::shared_ptr<X11KeyboardLayout> layout,
                         ShortcutSource shortcuts, FailureReport report)
    : display_(std::move(display)),
      layout_(std::move(layout)),
      shortcuts_(std::move(shortcuts)),
      report_(std::move(report)),
      lastKeyTime_(std::make_shared<std::atomic<xcb_timestamp_t>>(XCB_CURRENT_TIME)) {}

X11EventTap::~X11EventTap() = default;

std::shared_ptr<KeyEventTap> X11EventTap::createTap(std::uint64_t eventMask, Callback callback) {
    auto fail = [this](std::string reason) -> std::shared_ptr<KeyEventTap> {
        noteFailure(std::move(reason));
        return nullptr;
    };
    if (!callback || !layout_) {
        return fail("The keyboard tap needs a callback and the keyboard layout");
    }
    auto channel = std::make_shared<Tap::Channel>(eventMask);
    std::string whyNot;
    std::unique_ptr<X11KeyboardMonitor> monitor = X11KeyboardMonitor::start(
        display_, layout_,
        [channel, lastKeyTime = lastKeyTime_](const KeyEvent& event, xcb_timestamp_t time) {
            lastKeyTime->store(time);
            const auto type = static_cast<std::uint32_t>(event.type);
            if (!channel->enabled.load() || (channel->mask & eventMaskBit(type)) == 0) {
                return;
            }
            channel->perform([channel, type, event, time] {
                if (std::shared_ptr<Tap> tap = channel->tap.lock()) {
                    tap->deliver(type, event, time);
                }
            });
        },
        whyNot);
    if (!monitor) {
        return fail("Keys cannot be watched: " + whyNot);
    }
    std::shared_ptr<X11Connection> grabConnection = X11Connection::open(display_);
    if (!grabConnection) {
        return fail("Keys cannot be taken: no X server at " + display_);
    }
    std::shared_ptr<X11ScreenLock> screenLock;
    {
        std::lock_guard lock(mutex_);
        screenLock = screenLock_;
    }
    auto tap = std::make_shared<Tap>(std::move(callback), channel, std::move(monitor),
                                     std::move(grabConnection), layout_, std::move(screenLock));
    channel->holdUntilScheduled();
    if (std::optional<X11KeyGrabs::Refusal> refusal =
            tap->grab(shortcuts_ ? shortcuts_() : std::vector<Shortcut>{})) {
        // Half a set of shortcuts would leave the user guessing which work:
        // the tap is not made, and its grabs go with it.
        return fail(refusal->message);
    }
    channel->tap = tap;
    std::lock_guard lock(mutex_);
    lastFailure_.reset();
    lastRefusal_.reset();
    liveTap_ = tap;
    return tap;
}

void X11EventTap::noteFailure(std::string reason) {
    {
        std::lock_guard lock(mutex_);
        if (lastFailure_ == reason) {
            return;
        }
        lastFailure_ = reason;
    }
    tapLog().error(reason);
    if (report_) {
        report_(reason);
    }
}

std::shared_ptr<RunLoopSource> X11EventTap::createRunLoopSource(
    const std::shared_ptr<KeyEventTap>& tap) {
    auto ours = std::dynamic_pointer_cast<Tap>(tap);
    if (!ours) {
        return nullptr;
    }
    return std::make_shared<Source>(std::move(ours));
}

std::optional<std::string> X11EventTap::lastFailure() const {
    std::lock_guard lock(mutex_);
    return lastFailure_;
}

void X11EventTap::reportKeyboardHoldersTo(std::shared_ptr<X11ScreenLock> lock) {
    std::lock_guard guard(mutex_);
    screenLock_ = std::move(lock);
}

std::optional<X11KeyGrabs::Refusal> X11EventTap::refreshGrabs() {
    std::shared_ptr<Tap> tap;
    {
        std::lock_guard lock(mutex_);
        tap = liveTap_.lock();
    }
    if (!tap) {
        return std::nullopt;
    }
    std::optional<X11KeyGrabs::Refusal> refusal =
        tap->grab(shortcuts_ ? shortcuts_() : std::vector<Shortcut>{});
    std::optional<std::string> message;
    if (refusal) {
        message = refusal->message;
    }
    {
        std::lock_guard lock(mutex_);
        if (lastRefusal_ == message) {
            return refusal;
        }
        lastRefusal_ = message;
    }
    if (message) {
        tapLog().error(*message);
        if (report_) {
            report_(*message);
        }
    }
    return refusal;
}

}  // namespace vorsett
