#include <algorithm>

#include <gtest/gtest.h>

#include "control/ShortcutTestSupport.h"

namespace vorsett::test {
namespace {

using K = ShortcutStateMachine::Phase::Kind;
using Strings = std::vector<std::string>;

int count(const Strings& commands, const std::string& command) {
    return static_cast<int>(std::count(commands.begin(), commands.end(), command));
}

TEST(ShortcutInterceptorActionsTest, QuickTapSwitchesWithoutTheOverlay) {
    InterceptorWorld world;
    world.panel->preparationReady = true;
    world.down(keys::tab, cmd);
    world.run();
    world.advance(0.05);
    EXPECT_FALSE(world.up(keys::tab, cmd));  // the shortcut's key-up is swallowed
    world.flags(0);
    world.run();
    world.advance(1.0);
    const Strings commands = world.panel->take();
    EXPECT_EQ(count(commands, "activateQuickly forward"), 1);
    EXPECT_EQ(count(commands, "requestOverlayOpen forward"), 0);
    EXPECT_FALSE(world.panel->preparationReady);  // used up

    // A second quick tap waits for a new preparation, then switches.
    world.down(keys::tab, cmd);
    world.run();
    world.flags(0);
    world.run();
    EXPECT_EQ(count(world.panel->take(), "activateQuickly forward"), 0);
    world.panel->finishPreparation();
    EXPECT_EQ(world.panel->take(), Strings{"activateQuickly forward"});
    world.advance(1.0);
    EXPECT_EQ(count(world.panel->take(), "requestOverlayOpen forward"), 0);
}

TEST(ShortcutInterceptorActionsTest, HeldPastTheDelayTheOverlayIsRequestedOnce) {
    InterceptorWorld world;
    world.down(keys::tab, cmd | shift);
    world.run();
    world.advance(0.149);
    EXPECT_EQ(count(world.panel->take(), "requestOverlayOpen backward"), 0);
    world.advance(0.002);
    EXPECT_EQ(world.phase().kind, K::preparing);
    world.advance(1.0);
    EXPECT_EQ(world.panel->take(), Strings{"requestOverlayOpen backward"});
    world.panel->present();
    world.flags(0);
    world.run();
    EXPECT_EQ(world.panel->take(), Strings{"commitSelection"});
}

TEST(ShortcutInterceptorActionsTest, ASecondPressOpensAtOnceAndTheDelayNeverFires) {
    InterceptorWorld world;
    world.down(keys::tab, cmd);
    world.run();
    world.advance(0.1);
    world.down(keys::tab, cmd);
    world.run();
    world.advance(1.0);
    const Strings commands = world.panel->take();
    EXPECT_EQ(count(commands, "requestOverlayOpen forward"), 1);
    EXPECT_EQ(count(commands, "move forward"), 1);
}

// A press and its release both reach the tap before the main queue has run
// the press's actions: the release finds no stored work item to cancel, and
// the item stored afterwards must still never open a later session early.
TEST(ShortcutInterceptorActionsTest, AnEarlierDelayNeverOpensTheNextSessionEarly) {
    InterceptorWorld world;
    world.panel->preparationReady = true;
    world.down(keys::tab, cmd);
    world.up(keys::tab, cmd);
    world.flags(0);
    world.run();  // scheduleOverlay stores its item only now, then the quick switch
    EXPECT_EQ(count(world.panel->take(), "activateQuickly forward"), 1);
    world.advance(0.1);
    world.down(keys::tab, cmd);  // a new session, held
    world.run();
    world.advance(0.1);  // the first item's time has come; the second's has not
    EXPECT_EQ(count(world.panel->take(), "requestOverlayOpen forward"), 0);
    EXPECT_EQ(world.phase().kind, K::pending);
    world.advance(0.06);
    EXPECT_EQ(world.panel->take(), Strings{"requestOverlayOpen forward"});
}

// The overlay is visible; the user releases Command and at once presses
// Command-Tab again. The tap queues both for the main queue. The release
// commits and ends the session; the new press must begin a session of its
// own, so that releasing Command later is a quick tap and nothing else is.
TEST(ShortcutInterceptorActionsTest, AQueuedRepressAfterAQueuedReleaseBeginsItsSession) {
    InterceptorWorld world;
    world.reach(K::visible);
    world.panel->preparationReady = true;
    world.panel->take();
    world.flags(0);
    world.flags(cmd);
    world.down(keys::tab, cmd);
    world.run();
    EXPECT_EQ(world.phase().kind, K::pending);
    // Command is still held: adding Shift is no release.
    world.flags(cmd | shift);
    world.run();
    EXPECT_EQ(world.phase().kind, K::pending);
    world.flags(0);
    world.run();
    const Strings commands = world.panel->take();
    EXPECT_EQ(count(commands, "commitSelection"), 1);
    EXPECT_EQ(count(commands, "activateQuickly forward"), 1);
}

TEST(ShortcutInterceptorActionsTest, RegroupingThenReleasingClosesWithoutSwitching) {
    InterceptorWorld world;
    world.reach(K::visible);
    world.panel->rowsDidCycle();
    world.panel->take();
    world.flags(0);
    world.run();
    EXPECT_EQ(world.panel->take(), Strings{"endSession"});
    EXPECT_EQ(world.phase().kind, K::idle);
}

TEST(ShortcutInterceptorActionsTest, ReturnInASearchSwitchesToTheKeyboardSelection) {
    InterceptorWorld world;
    world.reach(K::searching);
    world.panel->focusSearchField();
    world.run();
    world.panel->take();
    EXPECT_FALSE(world.down(keys::returnKey, 0));
    world.run();
    EXPECT_EQ(world.panel->take(), (Strings{"clearSessionHoveredIndex",
                                            "setModifierReleaseCanCommit", "commitSelection"}));

    // With the application menu open, nothing happens.
    InterceptorWorld menu;
    menu.reach(K::searching);
    menu.panel->focusSearchField();
    menu.panel->menuOpen = true;
    menu.run();
    menu.panel->take();
    menu.down(keys::returnKey, 0);
    menu.run();
    EXPECT_TRUE(menu.panel->take().empty());
}

TEST(ShortcutInterceptorActionsTest, AnOverlayPresentedAfterItsSessionEndedCommits) {
    InterceptorWorld world;
    LogCapture logs;
    world.down(keys::tab, cmd);
    world.run();
    world.advance(0.2);
    world.flags(0);  // released while preparing: commit, back to idle
    world.run();
    world.panel->take();
    world.panel->present();
    world.run();
    EXPECT_EQ(world.panel->take(), Strings{"commitSelection"});
    EXPECT_TRUE(logs.contains(
        "Overlay presented after its shortcut session ended; committing the selection"));
}

TEST(ShortcutInterceptorActionsTest, ReleaseDuringADragHoldsTheOverlayOpen) {
    InterceptorWorld world;
    world.reach(K::visible);
    world.panel->take();
    world.panel->dragging = true;
    world.flags(0);
    world.run();
    EXPECT_EQ(world.phase().kind, K::heldOpen);
    EXPECT_EQ(world.panel->take(), (Strings{"setOutsideClickMonitoringHoldsSessionOpen",
                                            "startOutsideClickMonitoring"}));
    world.panel->sessionDidEnd()();
    EXPECT_EQ(world.phase().kind, K::idle);
}

}  // namespace
}  // namespace vorsett::test
