#include <gtest/gtest.h>

#include "platform/Log.h"
#include "support/TrackerWorld.h"

namespace vorsett {
namespace {

using test::addApp;
using test::titled;
using test::TrackerWorld;
using Titles = std::vector<std::string>;

// The user acts, then looks at the screen for a moment before the next action.
template <class Action>
void userDoes(TrackerWorld& world, Action action) {
    action();
    world.runtime->runUntilIdle();
    world.runtime->advance(0.05);
}

// What the switcher would list if opened now (after its snapshot), and what the inventory
// holds once the refreshes that follow have run: both must be the order the user expects.
void expectOrder(TrackerWorld& world, const Titles& expected, const std::string& step) {
    SCOPED_TRACE(step);
    world.runtime->runUntilIdle();
    bool completed = false;
    world.tracker->requestSwitchSnapshot([&] { completed = true; });
    world.runtime->runUntilIdle();
    ASSERT_TRUE(completed);
    EXPECT_EQ(world.titles(), expected) << "when the switcher opens";
    world.settle(1.5);
    EXPECT_EQ(world.titles(), expected) << "after the refresh";
}

TEST(WindowTrackerScenario, UserSwitchingBetweenThreeApplicationsSeesTheExpectedOrder) {
    TrackerWorld world;
    SimulatedDesktop& desktop = *world.desktop;
    ProcessIdentifier browser = addApp(desktop, "Browser");
    WindowNumber news = desktop.addWindow(browser, titled("News", 0));
    WindowNumber webmail = desktop.addWindow(browser, titled("Webmail", 100));
    ProcessIdentifier editor = addApp(desktop, "Editor");
    WindowNumber mainFile = desktop.addWindow(editor, titled("main.cpp", 200));
    ProcessIdentifier terminal = addApp(desktop, "Terminal");
    WindowNumber shell = desktop.addWindow(terminal, titled("zsh", 300));
    world.start();

    // The user visits every window once.
    for (WindowNumber window : {news, webmail, mainFile, shell}) {
        userDoes(world, [&] { desktop.focus(window); });
    }
    expectOrder(world, {"zsh", "main.cpp", "Webmail", "News"}, "after visiting every window");

    // Back to the previous window, as a quick switch does.
    userDoes(world, [&] { desktop.focus(mainFile); });
    expectOrder(world, {"main.cpp", "zsh", "Webmail", "News"}, "switched back to the editor");

    // Another window inside the same application.
    userDoes(world, [&] { desktop.focus(webmail); });
    userDoes(world, [&] { desktop.focus(news); });
    expectOrder(world, {"News", "Webmail", "main.cpp", "zsh"}, "within the browser");

    // Over to the editor, where a new window opens in front and takes the focus.
    userDoes(world, [&] { desktop.activate(editor); });
    WindowNumber header = desktop.openWindow(editor, titled("util.h", 400));
    expectOrder(world, {"util.h", "main.cpp", "News", "Webmail", "zsh"}, "new editor window");

    // Closing it hands the focus to the editor's other window and drops it from the list.
    userDoes(world, [&] { desktop.closeWindow(header); });
    expectOrder(world, {"main.cpp", "News", "Webmail", "zsh"}, "closed editor window");

    // Minimizing the browser's front window: the browser's other window takes the focus,
    // the minimized one stays listed where its recency puts it.
    userDoes(world, [&] { desktop.focus(news); });
    userDoes(world, [&] { desktop.minimize(news); });
    expectOrder(world, {"Webmail", "News", "main.cpp", "zsh"}, "minimized browser window");
    std::optional<WindowModel> minimized = world.windowTitled("News");
    ASSERT_TRUE(minimized.has_value());
    EXPECT_TRUE(minimized->state.contains(WindowState::minimized()));

    // Over to the terminal and back to the minimized window, which is restored.
    userDoes(world, [&] { desktop.focus(shell); });
    userDoes(world, [&] { desktop.focus(news); });
    expectOrder(world, {"News", "zsh", "Webmail", "main.cpp"}, "restored browser window");
    EXPECT_FALSE(world.windowTitled("News")->state.contains(WindowState::minimized()));
}

TEST(WindowTrackerScenario, AnApplicationThatHungAcrossALockReportsItsWindowsOnceItAnswers) {
    TrackerWorld world;
    SimulatedDesktop& desktop = *world.desktop;
    ProcessIdentifier notes = addApp(desktop, "Notes");
    desktop.addWindow(notes, titled("Draft", 0));
    LogCapture capture;
    world.start();

    // Unlocking renews every registration, which fails while the application hangs and
    // is tried again after a back-off that grows with each failure.
    desktop.lockScreen();
    desktop.setUnresponsive(notes, true);
    desktop.unlockScreen();
    world.settle(9);
    desktop.setUnresponsive(notes, false);
    // The first read of it that succeeds is the sign that it answers again.
    for (int step = 0; step < 300 && !capture.contains("query recovered in pid"); ++step) {
        world.settle(0.1);
    }
    ASSERT_TRUE(capture.contains("query recovered in pid"));

    // It is registered again there and then, so a window it opens now is reported at once
    // rather than when the registration's back-off runs out.
    desktop.openWindow(notes, titled("Plan", 300));
    world.settle(1);
    EXPECT_TRUE(world.windowTitled("Plan").has_value()) << testing::PrintToString(world.titles());
}

}  // namespace
}  // namespace vorsett
