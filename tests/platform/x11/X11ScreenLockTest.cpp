#include "platform/x11/X11ScreenLock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/x11/X11Connection.h"
#include "platform/x11/X11WindowServer.h"
#include "support/desktop/XvfbDesktop.h"

namespace vorsett {
namespace {

using test::XvfbDesktop;

// A client that grabs the keyboard, and the pointer too when asked, as a
// screen locker does; a password prompt takes only the keyboard.
struct InputHolder {
    InputHolder(const std::string& display, bool pointerToo)
        : connection(X11Connection::open(display)) {
        xcb_connection_t* raw = connection->raw();
        std::free(
            xcb_grab_keyboard_reply(raw,
                                    xcb_grab_keyboard(raw, 0, connection->root(), XCB_CURRENT_TIME,
                                                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                    nullptr));
        if (pointerToo) {
            std::free(xcb_grab_pointer_reply(
                raw,
                xcb_grab_pointer(raw, 0, connection->root(), 0, XCB_GRAB_MODE_ASYNC,
                                 XCB_GRAB_MODE_ASYNC, XCB_WINDOW_NONE, XCB_CURSOR_NONE,
                                 XCB_CURRENT_TIME),
                nullptr));
        }
    }
    std::shared_ptr<X11Connection> connection;
};

class X11ScreenLockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string whyNot;
        desktop = XvfbDesktop::start(whyNot);
        ASSERT_TRUE(desktop) << whyNot;
        connection = X11Connection::open(desktop->display());
        events = X11EventHub::start(desktop->display());
        ASSERT_TRUE(connection && events);
        lock = std::make_shared<X11ScreenLock>(connection, events);
        lock->setChangeHandler([this](bool locked) {
            std::lock_guard guard(mutex);
            changes.push_back(locked);
        });
    }

    void TearDown() override {
        lock.reset();
        if (events) {
            events->stop();
        }
    }

    std::vector<bool> changesSoFar() {
        std::lock_guard guard(mutex);
        return changes;
    }

    std::unique_ptr<XvfbDesktop> desktop;
    std::shared_ptr<X11Connection> connection;
    std::shared_ptr<X11EventHub> events;
    std::shared_ptr<X11ScreenLock> lock;
    std::mutex mutex;
    std::vector<bool> changes;
};

TEST_F(X11ScreenLockTest, TheScreenSaverStartingAndStoppingIsNoticedWithoutBeingAsked) {
    // Asked once a second, the lock asks the server nothing.
    const std::uint32_t before = connection->requestSequence();
    for (int round = 0; round < 10; ++round) {
        EXPECT_FALSE(lock->isLocked());
    }
    EXPECT_EQ(connection->requestSequence() - before, 1u);
    xcb_force_screen_saver(connection->raw(), XCB_SCREEN_SAVER_ACTIVE);
    connection->sync();
    EXPECT_TRUE(XvfbDesktop::waitFor([&] { return changesSoFar() == std::vector<bool>{true}; }))
        << ::testing::PrintToString(changesSoFar());
    EXPECT_TRUE(lock->isLocked());
    xcb_force_screen_saver(connection->raw(), XCB_SCREEN_SAVER_RESET);
    connection->sync();
    EXPECT_TRUE(XvfbDesktop::waitFor([&] {
        return changesSoFar() == std::vector<bool>{true, false};
    })) << ::testing::PrintToString(changesSoFar());
    EXPECT_FALSE(lock->isLocked());
}

TEST_F(X11ScreenLockTest, AClientHoldingKeyboardAndPointerLocksUntilTheKeyboardIsFree) {
    {
        InputHolder locker(desktop->display(), true);
        lock->keyboardHeldElsewhere();
        EXPECT_TRUE(lock->isLocked());
        // Asking took nothing from the locker.
        lock->keyboardHeldElsewhere();
        EXPECT_TRUE(lock->isLocked());
        EXPECT_EQ(changesSoFar(), std::vector<bool>{true});
    }
    lock->keyboardIsFree();
    EXPECT_FALSE(lock->isLocked());
    EXPECT_EQ(changesSoFar(), (std::vector<bool>{true, false}));

    // Only the keyboard held is a prompt's or a program's own business.
    InputHolder prompt(desktop->display(), false);
    lock->keyboardHeldElsewhere();
    EXPECT_FALSE(lock->isLocked());
    EXPECT_EQ(changesSoFar(), (std::vector<bool>{true, false}));
}

// A window with the focus is told of every grab of the keyboard: the lock
// state the session reports must be had without one, or a key typed in
// that instant would be lost.
TEST_F(X11ScreenLockTest, ReadingTheSessionTakesNoGrab) {
    xcb_connection_t* raw = connection->raw();
    const xcb_window_t window = xcb_generate_id(raw);
    // Kept from the window manager, so the focus stays where it is set.
    const std::uint32_t values[] = {1, XCB_EVENT_MASK_FOCUS_CHANGE};
    xcb_create_window(raw, XCB_COPY_FROM_PARENT, window, connection->root(), 0, 0, 10, 10, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_map_window(raw, window);
    connection->sync();
    ASSERT_TRUE(XvfbDesktop::waitFor([&] {
        xcb_set_input_focus(raw, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
        std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> focus(
            xcb_get_input_focus_reply(raw, xcb_get_input_focus(raw), nullptr), &std::free);
        return focus && focus->focus == window;
    }));
    auto grabNotices = [&] {
        int count = 0;
        connection->sync();
        while (xcb_generic_event_t* event = xcb_poll_for_event(raw)) {
            const std::uint8_t type = event->response_type & 0x7F;
            if (type == XCB_FOCUS_IN || type == XCB_FOCUS_OUT) {
                const auto* focus = reinterpret_cast<const xcb_focus_in_event_t*>(event);
                if (focus->mode == XCB_NOTIFY_MODE_GRAB || focus->mode == XCB_NOTIFY_MODE_UNGRAB) {
                    ++count;
                }
            }
            std::free(event);
        }
        return count;
    };
    grabNotices();

    X11WindowServer server(connection, lock);
    for (int i = 0; i < 3; ++i) {
        std::optional<PropertyDictionary> session = server.sessionDictionary();
        ASSERT_TRUE(session);
        EXPECT_EQ(session->boolean(SessionKey::screenIsLocked), false);
    }
    EXPECT_EQ(grabNotices(), 0);
}

}  // namespace
}  // namespace vorsett
