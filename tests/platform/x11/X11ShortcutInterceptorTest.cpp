// The shortcut interceptor over the X11 event tap, with keys typed by xdotool
// into a private desktop.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "control/ShortcutConfiguration.h"
#include "control/ShortcutInterceptor.h"
#include "control/ShortcutTestSupport.h"
#include "platform/Log.h"
#include "platform/x11/X11DesktopPorts.h"
#include "platform/x11/X11EventTap.h"
#include "platform/x11/X11HotKeys.h"
#include "settings/AppSettings.h"
#include "support/RuntimeHarness.h"

namespace vorsett::test {
namespace {

// Passes everything to the X11 tap and writes down what its callback saw and
// answered ("down 48 taken", "flags 0 passed"), on the tap thread.
class RecordingEventTap final : public EventTap {
  public:
    explicit RecordingEventTap(std::shared_ptr<X11EventTap> inner) : inner_(std::move(inner)) {}

    std::shared_ptr<KeyEventTap> createTap(std::uint64_t mask, Callback callback) override {
        return inner_->createTap(mask, [this, callback](std::uint32_t type, const KeyEvent& event) {
            if (beforeEach) {
                beforeEach(type);
            }
            const bool swallowed = callback(type, event);
            const char* name = type == EventTapType::keyDown        ? "down "
                               : type == EventTapType::keyUp        ? "up "
                               : type == EventTapType::flagsChanged ? "flags "
                                                                    : "disabled ";
            const std::uint64_t shown = type == EventTapType::flagsChanged
                                            ? event.modifierFlags
                                            : static_cast<std::uint64_t>(event.keyCode);
            seen.add(name + std::to_string(shown) + (swallowed ? " taken" : " passed"));
            return swallowed;
        });
    }
    std::shared_ptr<RunLoopSource> createRunLoopSource(
        const std::shared_ptr<KeyEventTap>& tap) override {
        if (beforeSourceIsMade) {
            beforeSourceIsMade();
        }
        return inner_->createRunLoopSource(tap);
    }
    bool isSecureEventInputEnabled() override { return inner_->isSecureEventInputEnabled(); }

    bool hasSeen(const std::string& event) const {
        std::vector<std::string> events = seen.events();
        return std::find(events.begin(), events.end(), event) != events.end();
    }

    Recorder seen;
    // Runs on the tap's thread before each event reaches the callback.
    std::function<void(std::uint32_t type)> beforeEach;
    // Runs once the tap is made and its shortcuts are grabbed, before its
    // source runs on a thread of its own.
    std::function<void()> beforeSourceIsMade;

  private:
    std::shared_ptr<X11EventTap> inner_;
};

class X11ShortcutInterceptorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string whyNot;
        ASSERT_TRUE(ports.start(whyNot)) << whyNot;
        XvfbDesktop& desktop = *ports.desktop;
        ASSERT_EQ(desktop.run({"setxkbmap", "-display", desktop.display(), "us"}), 0);
        layout = X11KeyboardLayout::load(ports.connection);
        ASSERT_TRUE(layout);
        // The program takes whatever the settings make its opening shortcuts.
        x11Tap = std::make_shared<X11EventTap>(desktop.display(), layout, [settings = settings] {
            std::vector<X11EventTap::Shortcut> shortcuts;
            for (const auto& [kind, shortcut] :
                 ShortcutConfiguration::load(*settings).openingShortcutsByKind()) {
                shortcuts.push_back(
                    {static_cast<std::uint16_t>(shortcut.keyCode), shortcut.modifierRawValue});
            }
            return shortcuts;
        });
        tap = std::make_shared<RecordingEventTap>(x11Tap);
        installedTap = std::make_unique<ScopedInstall<EventTap>>(tap);
        interceptor = ShortcutInterceptor::make({
            panel,
            settings,
            nullptr,
            nullptr,
            [](std::int64_t) { return std::nullopt; },
            nullptr,
            [] { return false; },
            [] { return false; },
        });
        // Keys go to a real window while no grab takes them.
        ASSERT_NE(desktop.startXterm("focused"), 0u);
    }

    void TearDown() override {
        if (interceptor) {
            interceptor->stop();
        }
    }

    bool type(const std::vector<std::string>& keys) {
        std::vector<std::string> arguments{"xdotool"};
        arguments.insert(arguments.end(), keys.begin(), keys.end());
        return ports.desktop->run(arguments) == 0;
    }
    ::testing::AssertionResult tapSaw(const std::string& event) {
        if (XvfbDesktop::waitFor([&] { return tap->hasSeen(event); })) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << "the tap saw " << ::testing::PrintToString(tap->seen.events());
    }
    bool runUntilCommanded(const std::string& command) {
        return ports.runtime->runMainUntil(
            [&] {
                return std::find(panel->commands.begin(), panel->commands.end(), command) !=
                       panel->commands.end();
            },
            30.0);
    }
    bool commanded(const std::string& command) const {
        return std::find(panel->commands.begin(), panel->commands.end(), command) !=
               panel->commands.end();
    }
    // Whether a program other than ours would be refused the keyboard now;
    // a probe that gets it lets go at once.
    bool keyboardIsTaken() {
        std::shared_ptr<X11Connection> probe = X11Connection::open(ports.desktop->display());
        auto reply = std::unique_ptr<xcb_grab_keyboard_reply_t, decltype(&std::free)>(
            xcb_grab_keyboard_reply(
                probe->raw(),
                xcb_grab_keyboard(probe->raw(), 0, probe->root(), XCB_CURRENT_TIME,
                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                nullptr),
            &std::free);
        if (reply && reply->status == XCB_GRAB_STATUS_SUCCESS) {
            xcb_ungrab_keyboard(probe->raw(), XCB_CURRENT_TIME);
            probe->sync();
            return false;
        }
        return reply && reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
    }

    X11DesktopPorts ports;
    ScopedInstall<HotKeys> hotKeys{std::make_shared<X11HotKeys>()};
    std::shared_ptr<UserDefaults> defaults = UserDefaults::makeVolatile("x11-interceptor");
    std::shared_ptr<AppSettings> settings = std::make_shared<AppSettings>(defaults);
    std::shared_ptr<RecordingPanel> panel = std::make_shared<RecordingPanel>();
    std::shared_ptr<X11KeyboardLayout> layout;
    std::shared_ptr<X11EventTap> x11Tap;
    std::shared_ptr<RecordingEventTap> tap;
    std::unique_ptr<ScopedInstall<EventTap>> installedTap;
    std::shared_ptr<ShortcutInterceptor> interceptor;
};

const std::string alt = std::to_string(ModifierFlags::command);

TEST_F(X11ShortcutInterceptorTest, AHeldAltTabOpensTheOverlayAndTheReleaseSwitches) {
    ASSERT_TRUE(interceptor->start());
    ASSERT_TRUE(type({"keydown", "alt", "key", "Tab"}));
    ASSERT_TRUE(tapSaw("up 48 taken"));
    // Held past the delay, the overlay opens; the session's keys are ours
    // while Alt is down.
    ASSERT_TRUE(runUntilCommanded("requestOverlayOpen forward"));
    EXPECT_TRUE(XvfbDesktop::waitFor([&] { return keyboardIsTaken(); }));
    panel->present();

    ASSERT_TRUE(type({"keyup", "alt"}));
    ASSERT_TRUE(runUntilCommanded("commitSelection"));
    EXPECT_FALSE(commanded("activateQuickly forward"));
    EXPECT_EQ(tap->seen.events(),
              (std::vector<std::string>{"flags " + alt + " passed", "down 48 taken", "up 48 taken",
                                        "flags 0 passed"}));
    // With Alt up the keyboard is the user's again.
    EXPECT_TRUE(XvfbDesktop::waitFor([&] { return !keyboardIsTaken(); }));
}

TEST_F(X11ShortcutInterceptorTest, AQuickAltTabSwitchesWithoutTheOverlay) {
    panel->preparationReady = true;
    ASSERT_TRUE(interceptor->start());
    ASSERT_TRUE(type({"key", "alt+Tab"}));
    // The main queue does not run until the tap thread has seen the release,
    // so the overlay's delay cannot pass first however slow the machine is.
    ASSERT_TRUE(tapSaw("flags 0 passed"));
    ASSERT_TRUE(runUntilCommanded("activateQuickly forward"));
    EXPECT_FALSE(commanded("requestOverlayOpen forward"));
    EXPECT_TRUE(tap->hasSeen("down 48 taken"));
    EXPECT_EQ(interceptor->phase(), ShortcutStateMachine::Phase::idle());
}

// The shortcut is the program's as soon as it is grabbed, a moment before the
// tap's thread runs; a user who types it in that moment still switches.
TEST_F(X11ShortcutInterceptorTest, AShortcutPressedWhileTheTapStartsIsNotLost) {
    panel->preparationReady = true;
    bool typed = false;
    tap->beforeSourceIsMade = [&] {
        // The tap has seen each key once the newest key time it knows moves.
        const auto typeAndWaitUntilSeen = [&](const std::vector<std::string>& keys) {
            const xcb_timestamp_t before = x11Tap->lastKeyTime();
            return type(keys) &&
                   XvfbDesktop::waitFor([&] { return x11Tap->lastKeyTime() != before; });
        };
        typed = typeAndWaitUntilSeen({"keydown", "alt"}) && typeAndWaitUntilSeen({"key", "Tab"});
    };
    ASSERT_TRUE(interceptor->start());
    ASSERT_TRUE(typed);
    ASSERT_TRUE(type({"keyup", "alt"}));
    ASSERT_TRUE(tapSaw("flags 0 passed"));
    ASSERT_TRUE(runUntilCommanded("activateQuickly forward"));
    EXPECT_EQ(tap->seen.events(),
              (std::vector<std::string>{"flags " + alt + " passed", "down 48 taken", "up 48 taken",
                                        "flags 0 passed"}));
}

TEST_F(X11ShortcutInterceptorTest, EscapeEndsTheSessionWithoutSwitching) {
    ASSERT_TRUE(interceptor->start());
    ASSERT_TRUE(type({"keydown", "alt", "key", "Tab"}));
    ASSERT_TRUE(runUntilCommanded("requestOverlayOpen forward"));
    panel->present();
    ASSERT_TRUE(type({"key", "Escape"}));
    ASSERT_TRUE(tapSaw("down 53 taken"));
    ASSERT_TRUE(runUntilCommanded("endSession"));
    ASSERT_TRUE(type({"keyup", "alt"}));
    ASSERT_TRUE(tapSaw("flags 0 passed"));
    ports.runtime->runMainFor(0.2);
    EXPECT_FALSE(commanded("commitSelection"));
    EXPECT_EQ(interceptor->phase(), ShortcutStateMachine::Phase::idle());
    EXPECT_TRUE(XvfbDesktop::waitFor([&] { return !keyboardIsTaken(); }));

    // Escape outside a session is the focused window's.
    ASSERT_TRUE(type({"key", "Escape"}));
    ASSERT_TRUE(tapSaw("down 53 passed"));
}

// A screen locker or a password prompt holds the keyboard: the raw events
// still show Alt+Tab, but the press went to the locker, and no session
// opens or switches behind it.
TEST_F(X11ShortcutInterceptorTest, WhileAnotherProgramHoldsTheKeyboardTheShortcutDoesNothing) {
    panel->preparationReady = true;
    ASSERT_TRUE(interceptor->start());
    std::shared_ptr<X11Connection> locker = X11Connection::open(ports.desktop->display());
    auto grab = std::unique_ptr<xcb_grab_keyboard_reply_t, decltype(&std::free)>(
        xcb_grab_keyboard_reply(
            locker->raw(),
            xcb_grab_keyboard(locker->raw(), 0, locker->root(), XCB_CURRENT_TIME,
                              XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
            nullptr),
        &std::free);
    ASSERT_TRUE(grab && grab->status == XCB_GRAB_STATUS_SUCCESS);

    ASSERT_TRUE(type({"key", "alt+Tab"}));
    // The tap sees the keys in order: the Tab before Alt goes up.
    ASSERT_TRUE(tapSaw("flags 0 passed"));
    ports.runtime->runMainFor(0.3);
    EXPECT_FALSE(tap->hasSeen("down 48 taken")) << ::testing::PrintToString(tap->seen.events());
    EXPECT_TRUE(panel->commands.empty()) << ::testing::PrintToString(panel->commands);
    EXPECT_EQ(interceptor->phase(), ShortcutStateMachine::Phase::idle());

    // Once it lets go, the shortcut is ours again.
    xcb_ungrab_keyboard(locker->raw(), XCB_CURRENT_TIME);
    locker->sync();
    ASSERT_TRUE(type({"key", "alt+Tab"}));
    EXPECT_TRUE(runUntilCommanded("activateQuickly forward"));
    EXPECT_TRUE(tap->hasSeen("down 48 taken"));
}

// A screen locker holds the keyboard and the pointer: the shortcut it took
// tells the running program the screen is locked, and the shortcut reaching
// the program again that it is unlocked, through the workspace's notices.
TEST_F(X11ShortcutInterceptorTest, ALockerTakingTheShortcutIsNoticedAsALockUntilItLetsGo) {
    std::vector<std::string> notices;
    NotificationCenter& center = Installed<Workspace>::get().distributedNotificationCenter();
    std::vector<NotificationToken> tokens;
    for (const char* name :
         {DistributedNotification::screenIsLocked, DistributedNotification::screenIsUnlocked}) {
        tokens.push_back(center.addObserver(
            name, [&](const Notification& notice) { notices.push_back(notice.name); }));
    }
    x11Tap->reportKeyboardHoldersTo(ports.screenLock);
    panel->preparationReady = true;
    ASSERT_TRUE(interceptor->start());
    std::shared_ptr<X11Connection> locker = X11Connection::open(ports.desktop->display());
    xcb_connection_t* raw = locker->raw();
    auto keyboard = std::unique_ptr<xcb_grab_keyboard_reply_t, decltype(&std::free)>(
        xcb_grab_keyboard_reply(raw,
                                xcb_grab_keyboard(raw, 0, locker->root(), XCB_CURRENT_TIME,
                                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                nullptr),
        &std::free);
    auto pointer = std::unique_ptr<xcb_grab_pointer_reply_t, decltype(&std::free)>(
        xcb_grab_pointer_reply(
            raw,
            xcb_grab_pointer(raw, 0, locker->root(), 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                             XCB_WINDOW_NONE, XCB_CURSOR_NONE, XCB_CURRENT_TIME),
            nullptr),
        &std::free);
    ASSERT_TRUE(keyboard && keyboard->status == XCB_GRAB_STATUS_SUCCESS);
    ASSERT_TRUE(pointer && pointer->status == XCB_GRAB_STATUS_SUCCESS);

    ASSERT_TRUE(type({"key", "alt+Tab"}));
    EXPECT_TRUE(ports.runtime->runMainUntil(
        [&] {
            return notices == std::vector<std::string>{DistributedNotification::screenIsLocked};
        },
        30.0))
        << ::testing::PrintToString(notices);
    EXPECT_EQ(sessionScreenIsLocked(), true);

    xcb_ungrab_keyboard(raw, XCB_CURRENT_TIME);
    xcb_ungrab_pointer(raw, XCB_CURRENT_TIME);
    locker->sync();
    ASSERT_TRUE(type({"key", "alt+Tab"}));
    EXPECT_TRUE(ports.runtime->runMainUntil(
        [&] {
            return notices == std::vector<std::string>{DistributedNotification::screenIsLocked,
                                                       DistributedNotification::screenIsUnlocked};
        },
        30.0))
        << ::testing::PrintToString(notices);
    EXPECT_EQ(sessionScreenIsLocked(), false);
    for (NotificationToken token : tokens) {
        center.removeObserver(token);
    }
}

// The press was ours, but by the time the session wants the whole keyboard
// another program has it: the session is given up, nothing is switched.
TEST_F(X11ShortcutInterceptorTest, ASessionThatCannotHaveTheKeyboardIsGivenUp) {
    panel->preparationReady = true;
    std::atomic<bool> held{true};
    std::atomic<bool> waiting{false};
    tap->beforeEach = [&](std::uint32_t type) {
        // The tap's thread waits at Alt's press while the keys go on.
        if (type == EventTapType::flagsChanged && held) {
            waiting = true;
            while (held) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
    };
    ASSERT_TRUE(interceptor->start());
    ASSERT_TRUE(type({"key", "alt+Tab"}));
    ASSERT_TRUE(XvfbDesktop::waitFor([&] { return waiting.load(); }));
    // Tab is up, so our grab of its press has ended and another program
    // can take the keyboard before the tap handles that press.
    std::shared_ptr<X11Connection> other = X11Connection::open(ports.desktop->display());
    auto grab = std::unique_ptr<xcb_grab_keyboard_reply_t, decltype(&std::free)>(
        xcb_grab_keyboard_reply(other->raw(),
                                xcb_grab_keyboard(other->raw(), 0, other->root(), XCB_CURRENT_TIME,
                                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                nullptr),
        &std::free);
    held = false;
    ASSERT_TRUE(grab && grab->status == XCB_GRAB_STATUS_SUCCESS);

    ASSERT_TRUE(tapSaw("flags 0 passed"));
    ports.runtime->runMainFor(0.3);
    EXPECT_TRUE(tap->hasSeen("down 48 taken"));
    EXPECT_TRUE(tap->hasSeen("disabled 0 passed"));
    EXPECT_FALSE(commanded("activateQuickly forward"));
    EXPECT_EQ(interceptor->phase(), ShortcutStateMachine::Phase::idle());
}

TEST_F(X11ShortcutInterceptorTest, AShortcutAnotherProgramHoldsFailsTheStartWithItsName) {
    std::shared_ptr<X11Connection> windowManager = X11Connection::open(ports.desktop->display());
    auto theirs = std::make_unique<X11KeyGrabs>(windowManager, layout);
    ASSERT_EQ(theirs->grab(48, ModifierFlags::command), std::nullopt);

    // The start is retried every second while the shortcut is taken; the
    // refusal is said at the first attempt, not at each one after.
    LogCapture log;
    for (int attempt = 0; attempt < 3; ++attempt) {
        EXPECT_FALSE(interceptor->start());
    }
    EXPECT_FALSE(interceptor->isRunning());
    std::optional<std::string> failure = x11Tap->lastFailure();
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure,
              "Alt+Tab is already taken by another program, most likely the window manager "
              "(Openbox). Remove that key binding in its keyboard settings, or choose another "
              "shortcut in Vorsett's settings.");
    EXPECT_EQ(log.messages("X11EventTap"), std::vector<std::string>{*failure});

    // Nothing of the failed start holds a key: once the other program lets
    // go, the start succeeds and the shortcut works.
    theirs.reset();
    ASSERT_TRUE(interceptor->start());
    EXPECT_EQ(x11Tap->lastFailure(), std::nullopt);
    panel->preparationReady = true;
    ASSERT_TRUE(type({"key", "alt+Tab"}));
    ASSERT_TRUE(tapSaw("flags 0 passed"));
    EXPECT_TRUE(runUntilCommanded("activateQuickly forward"));

    // Taken again after a start that succeeded, the shortcut's refusal is
    // news, and said again.
    interceptor->stop();
    theirs = std::make_unique<X11KeyGrabs>(windowManager, layout);
    ASSERT_EQ(theirs->grab(48, ModifierFlags::command), std::nullopt);
    EXPECT_FALSE(interceptor->start());
    EXPECT_EQ(log.messages("X11EventTap"), (std::vector<std::string>{*failure, *failure}));
}

TEST_F(X11ShortcutInterceptorTest, ChangedShortcutsAreTakenAgainAndTheOldOnesFreed) {
    ASSERT_TRUE(interceptor->start());
    std::shared_ptr<X11Connection> other = X11Connection::open(ports.desktop->display());
    X11KeyGrabs theirs(other, layout);
    ASSERT_EQ(theirs.grab(48, ModifierFlags::control), std::nullopt);
    EXPECT_NE(theirs.grab(48, ModifierFlags::command), std::nullopt);

    settings->setForwardShortcut(KeyboardShortcut{48, ModifierFlags::control, "⇥"});
    interceptor->reloadShortcuts();
    std::optional<X11KeyGrabs::Refusal> refusal = x11Tap->refreshGrabs();
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->shortcut, "Ctrl+Tab");
    EXPECT_EQ(theirs.grab(48, ModifierFlags::command), std::nullopt);
}

}  // namespace
}  // namespace vorsett::test
