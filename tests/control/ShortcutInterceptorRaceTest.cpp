// The tap thread decides at once and the main queue carries the decisions out
// later. Each test lets the tap decide first (the simulated keyboard waits for
// the tap's verdict) and runs the main queue afterwards, so the order in which
// the two sides meet is fixed.

#include <gtest/gtest.h>

#include "control/ShortcutTestSupport.h"
#include "support/SwitchWorld.h"

namespace vorsett::test {
namespace {

using K = ShortcutStateMachine::Phase::Kind;
using Strings = std::vector<std::string>;

// The interceptor over the real panel controller, with three single-window
// applications C, B and A (A frontmost).
struct KeyboardWorld : SwitchWorld {
    KeyboardWorld() {
        addSingleWindowApplications({"C", "B", "A"});
        startSwitcher();
        EXPECT_TRUE(started);
    }

    void flags(std::uint64_t flags) { post(KeyEvent::Type::flagsChanged, 0, flags); }
    // Pressed and let go with `held` down; the main queue does not run.
    void press(std::uint16_t keyCode, std::uint64_t held) {
        post(KeyEvent::Type::keyDown, keyCode, held);
        post(KeyEvent::Type::keyUp, keyCode, held);
    }
    // Command-Tab held until the overlay shows.
    void openOverlay() {
        flags(cmd);
        press(keys::tab, cmd);
        run();
        runtime->advance(ShortcutInterceptor::overlayDelay);
        run();
    }
    bool overlayShown() const { return primary()->isVisible(); }
};

// Escape or Return ends the first session on the tap, and Command-Tab begins
// the next one there, before the main queue has closed the first. Closing it
// late must not touch the second session: with Command still held, adding
// Shift is no release, and the second overlay opens after its delay.
TEST(ShortcutInterceptorRaceTest, ALateEndOfTheClosedSessionLeavesTheNextOneAlone) {
    struct Case {
        const char* name;
        std::uint16_t key;
        const char* focusedAfterFirst;
        const char* focusedAfterSecond;
    };
    for (const Case& c :
         {Case{"escape", keys::escape, "A", "B"}, Case{"return", keys::returnKey, "B", "A"}}) {
        SCOPED_TRACE(c.name);
        KeyboardWorld world;
        world.openOverlay();
        ASSERT_TRUE(world.overlayShown());
        ASSERT_EQ(world.selectedTitle(), "B");

        world.press(c.key, cmd);
        world.press(keys::tab, cmd);
        world.run();
        EXPECT_FALSE(world.overlayShown());
        EXPECT_EQ(world.focusedTitle(), c.focusedAfterFirst);
        EXPECT_EQ(world.interceptor->phase().kind, K::pending);

        world.flags(cmd | shift);
        world.run();
        EXPECT_EQ(world.interceptor->phase().kind, K::pending);
        world.runtime->advance(ShortcutInterceptor::overlayDelay);
        world.run();
        EXPECT_EQ(world.focusedTitle(), c.focusedAfterFirst) << "no switch while still held";
        EXPECT_TRUE(world.overlayShown());

        world.flags(0);
        world.run();
        EXPECT_FALSE(world.overlayShown());
        EXPECT_EQ(world.focusedTitle(), c.focusedAfterSecond);
    }
}

// Main-queue work the tap queued before `stop()` must not act after it: a
// session begun then would leave an overlay on screen with no tap to deliver
// its release.
TEST(ShortcutInterceptorRaceTest, WorkQueuedBeforeStopDoesNothingAfterIt) {
    struct Case {
        const char* name;
        bool overlayShown;  // else the first press is still within its delay
    };
    for (const Case& c : {Case{"a press while the overlay shows", true},
                          Case{"a second press within the delay", false}}) {
        SCOPED_TRACE(c.name);
        KeyboardWorld world;
        if (c.overlayShown) {
            world.openOverlay();
            ASSERT_TRUE(world.overlayShown());
            // Released and pressed again: both wait for the main queue.
            world.flags(0);
            world.flags(cmd);
        } else {
            world.flags(cmd);
            world.press(keys::tab, cmd);
            world.run();
        }
        world.press(keys::tab, cmd);
        world.interceptor->stop();
        world.run();
        world.runtime->advance(1.0);
        world.run();
        EXPECT_FALSE(world.overlayShown());
        EXPECT_EQ(world.controller->session(), nullptr);
        EXPECT_EQ(world.interceptor->phase().kind, K::idle);
        EXPECT_EQ(world.focusedTitle(), "A");
    }
}

// A quick tap whose release reached the tap before the main queue took the
// press leaves no overlay item behind: with the main queue then busy for
// 0.2 s and Command-Tab pressed meanwhile, the new press's overlay is asked
// for only after its own delay.
TEST(ShortcutInterceptorRaceTest, AQuickTapLeavesNoOverlayItemForTheNextPress) {
    InterceptorWorld world;
    world.panel->preparationReady = true;
    world.down(keys::tab, cmd);
    world.up(keys::tab, cmd);
    world.flags(0);
    world.run();
    EXPECT_EQ(world.panel->take(), (Strings{"endSession", "prepare", "activateQuickly forward"}));
    EXPECT_FALSE(ShortcutInterceptorTestApi::delayedOverlay(*world.interceptor));

    runtime().mainQueue()->async([&] {
        world.runtime->sleep(0.2);
        world.down(keys::tab, cmd);
    });
    world.run();
    EXPECT_EQ(world.phase().kind, K::pending);
    EXPECT_EQ(world.panel->take(), (Strings{"endSession", "prepare"}));
    world.advance(ShortcutInterceptor::overlayDelay - 0.001);
    EXPECT_TRUE(world.panel->take().empty());
    world.advance(0.002);
    EXPECT_EQ(world.panel->take(), Strings{"requestOverlayOpen forward"});
}

}  // namespace
}  // namespace vorsett::test
