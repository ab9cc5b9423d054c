// The whole switch as the program wires it: the shortcut interceptor reading
// the simulated keyboard, the panel controller, the activator and the window
// tracker over one simulated desktop.

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// Right after a start the tracker may still be reading an application that answers slowly
// when the user switches back: the overlay lists what is on screen, the window the user was
// on before comes second and is selected, and letting go switches to it.
TEST(FirstSwitchScenario, ASwitchBeforeTheFirstReadingHasEndedGoesBackToThePreviousWindow) {
    test::SwitchWorld world;
    world.startsTracking = false;
    SimulatedDesktop& desktop = *world.desktop;
    const ProcessIdentifier slow = test::addApp(desktop, "Slow");
    const WindowNumber report = desktop.addWindow(slow, test::titled("Report", 0));
    // Many windows, each read with a pause, keep the first reading going for a while.
    for (int figure = 0; figure < 30; ++figure) {
        desktop.addWindow(slow, test::titled("Figure " + std::to_string(figure), 40));
    }
    const ProcessIdentifier mail = test::addApp(desktop, "Mail");
    const WindowNumber inbox = desktop.addWindow(mail, test::titled("Inbox", 200));
    const ProcessIdentifier editor = test::addApp(desktop, "Editor");
    const WindowNumber source = desktop.addWindow(editor, test::titled("main.cpp", 400));
    const WindowNumber header = desktop.addWindow(editor, test::titled("util.h", 600));
    // The editor's windows lie apart in the stack, so the order in which the applications
    // are read is not the order in which their windows were used.
    for (const WindowNumber window : {header, report, inbox, source}) {
        desktop.focus(window);
    }
    desktop.setLatency(slow, 0.004);
    world.startSwitcher();
    world.tracker->startTracking();
    world.runtime->advance(0.2);
    ASSERT_FALSE(world.tracker->hasListedEveryWindow());

    world.pressCommandTab();
    world.runtime->advance(ShortcutInterceptor::overlayDelay);
    world.run();
    ASSERT_FALSE(world.tracker->hasListedEveryWindow()) << "the first reading is still going";
    ASSERT_TRUE(world.primary()->isVisible());
    const std::vector<std::string> rows = world.rowTitles();
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 3),
              (std::vector<std::string>{"main.cpp", "Inbox", "Report"}));
    EXPECT_EQ(world.selectedTitle(), "Inbox");

    world.releaseCommand();
    world.runtime->advance(1);
    EXPECT_EQ(world.focusedTitle(), "Inbox");
    ASSERT_EQ(world.records.size(), 1u);
    EXPECT_EQ(world.records[0].bundleIdentifier, "com.example.Mail");

    // Once the reading has ended, the inventory lists every window and keeps the recency.
    world.runtime->advance(5);
    ASSERT_TRUE(world.tracker->hasListedEveryWindow());
    const std::vector<std::string> listed = world.titles();
    ASSERT_EQ(listed.size(), 34u);
    EXPECT_EQ(std::vector<std::string>(listed.begin(), listed.begin() + 3),
              (std::vector<std::string>{"Inbox", "main.cpp", "Report"}));
}

}  // namespace
}  // namespace vorsett
