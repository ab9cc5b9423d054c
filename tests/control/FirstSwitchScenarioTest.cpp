// The whole switch as the program wires it: the shortcut interceptor reading
// the simulated keyboard, the panel controller, the activator and the window
// tracker over one simulated desktop.

#include <gtest/gtest.h>

#include "support/SwitchWorld.h"

namespace vorsett {
namespace {

using test::cmd;

// Three single-window applications C, B and A, A frontmost.
struct SwitchWorld : test::SwitchWorld {
    SwitchWorld() {
        addSingleWindowApplications({"C", "B", "A"});
        startSwitcher();
    }
};

TEST(FirstSwitchScenario, HoldingTheShortcutShowsTheOverlayAndReleasingSwitches) {
    SwitchWorld world;
    ASSERT_TRUE(world.started);
    ASSERT_EQ(world.titles(), (std::vector<std::string>{"A", "B", "C"}));

    world.pressCommandTab();
    EXPECT_FALSE(world.primary()->isVisible()) << "not before the delay";
    world.runtime->advance(ShortcutInterceptor::overlayDelay);
    world.run();
    ASSERT_TRUE(world.primary()->isVisible());
    EXPECT_EQ(world.selectedTitle(), "B");
    ASSERT_FALSE(world.primary()->appliedModels.empty());
    EXPECT_EQ(world.primary()->lastModel()->selectedIndex, 1);

    world.releaseCommand();
    EXPECT_FALSE(world.primary()->isVisible());
    EXPECT_EQ(world.focusedTitle(), "B");
    EXPECT_EQ(world.titles().front(), "B");
    ASSERT_EQ(world.records.size(), 1u);
    EXPECT_EQ(world.records[0].bundleIdentifier, "com.example.AppB");
}

TEST(FirstSwitchScenario, TabbingOnWhileHeldMovesTheSelection) {
    SwitchWorld world;
    world.pressCommandTab();
    world.runtime->advance(ShortcutInterceptor::overlayDelay);
    world.run();
    ASSERT_TRUE(world.primary()->isVisible());
    world.post(KeyEvent::Type::keyDown, SwitchWorld::tabKey, cmd);
    world.post(KeyEvent::Type::keyUp, SwitchWorld::tabKey, cmd);
    world.run();
    EXPECT_EQ(world.selectedTitle(), "C");
    world.releaseCommand();
    EXPECT_EQ(world.focusedTitle(), "C");
    EXPECT_EQ(world.titles(), (std::vector<std::string>{"C", "A", "B"}));
}

TEST(FirstSwitchScenario, AQuickTapSwitchesWithoutTheOverlayAndASecondGoesBack) {
    SwitchWorld world;
    world.pressCommandTab();
    world.releaseCommand();
    world.runtime->advance(1);
    EXPECT_EQ(world.focusedTitle(), "B");
    EXPECT_EQ(world.titles().front(), "B");
    EXPECT_TRUE(world.primary()->appliedModels.empty()) << "nothing was shown";
    EXPECT_FALSE(world.primary()->isVisible());

    world.pressCommandTab();
    world.releaseCommand();
    world.runtime->advance(1);
    EXPECT_EQ(world.focusedTitle(), "A");
    EXPECT_EQ(world.titles(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_TRUE(world.primary()->appliedModels.empty());
}

}  // namespace
}  // namespace vorsett
