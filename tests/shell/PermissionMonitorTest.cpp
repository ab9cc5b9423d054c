// The once-a-second poll in virtual time: the screen-time sentinel's
// readings, the capture-failure prompt, Secure Input and Accessibility.

#include <gtest/gtest.h>

#include <algorithm>

#include "shell/PermissionMonitor.h"
#include "shell/ShellFakes.h"

namespace vorsett {
namespace {

using test::ShellWorld;

constexpr const char* blockStarted =
    "Screen Time keeps Vorsett's windows off screen; shortcuts go to the desktop's own switcher "
    "until they show";
constexpr const char* blockEnded =
    "Screen Time shows Vorsett's windows again; shortcuts return to Vorsett";

struct MonitorWorld : ShellWorld {
    std::shared_ptr<PermissionMonitor> monitor;

    MonitorWorld() {
        monitor = PermissionMonitor::make({permissions, switcher, windows, sentinel,
                                           [this] { return secureInput; },
                                           [this] { return screenLocked; }});
    }

    void startAndApply() {
        monitor->startMonitoring();
        monitor->updateShortcutInterception();
    }
    // Runs exactly one tick of the poll.
    void tick() { runtime->advance(PermissionMonitor::pollInterval); }

    std::size_t count(const std::string& message) const {
        std::vector<std::string> messages = capture.messages("App");
        return static_cast<std::size_t>(std::count(messages.begin(), messages.end(), message));
    }
    std::size_t countEvents(const std::string& event) const {
        std::vector<std::string> events = log.events();
        return static_cast<std::size_t>(std::count(events.begin(), events.end(), event));
    }
};

TEST(PermissionMonitorScreenTime, TheSentinelsReadingsDecideTheBlock) {
    // Each reading is one tick: the sentinel on screen ("on"), off screen
    // ("off"), or off screen behind a locked screen ("locked").
    struct Case {
        const char* name;
        std::vector<std::string> readings;
        std::vector<bool> activeAfter;
    };
    const std::vector<Case> cases = {
        {"one off-screen reading is not a block", {"off", "on"}, {false, false}},
        {"two in a row start it", {"off", "off", "off"}, {false, true, true}},
        {"a locked screen resets the count",
         {"off", "locked", "off", "off"},
         {false, false, false, true}},
        {"a locked screen never ends a block",
         {"off", "off", "locked", "locked"},
         {false, true, true, true}},
        {"one on-screen reading ends it", {"off", "off", "on", "off"}, {false, true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MonitorWorld world;
        world.startAndApply();
        for (std::size_t i = 0; i < c.readings.size(); ++i) {
            world.sentinel->onScreen = c.readings[i] == "on";
            world.screenLocked = c.readings[i] == "locked";
            world.tick();
            EXPECT_EQ(world.monitor->screenTimeOverlayBlock().isActive(), c.activeAfter[i])
                << "after reading " << i;
        }
        // The log tells changes only.
        std::size_t starts = 0;
        for (std::size_t i = 0; i < c.activeAfter.size(); ++i) {
            starts += c.activeAfter[i] && (i == 0 || !c.activeAfter[i - 1]);
        }
        EXPECT_EQ(world.count(blockStarted), starts);
    }
}

TEST(PermissionMonitorScreenTime, ABlockStopsInterceptionAndItsEndRestartsItInTheSameTick) {
    MonitorWorld world;
    world.startAndApply();
    ASSERT_TRUE(world.switcher->interception->tap);
    world.sentinel->onScreen = false;
    world.tick();
    world.tick();
    EXPECT_FALSE(world.switcher->interception->tap) << "the desktop's switcher gets the keys";
    EXPECT_TRUE(world.monitor->screenTimeOverlayBlock().isActive());
    EXPECT_FALSE(world.monitor->shortcutCaptureIsUnavailable()) << "not wanted is not failing";
    world.tick();
    EXPECT_FALSE(world.switcher->interception->tap) << "no retry while blocked";

    world.sentinel->onScreen = true;
    world.tick();
    EXPECT_TRUE(world.switcher->interception->tap);
    EXPECT_EQ(world.count(blockEnded), 1u);
}

TEST(PermissionMonitorInterception,
     AFailingTapIsLoggedOnceAndPromptsTheWelcomeOnceAfterTenSeconds) {
    MonitorWorld world;
    world.switcher->tapCanStart = false;
    world.startAndApply();  // first failing evaluation at t = 0
    EXPECT_TRUE(world.monitor->shortcutCaptureIsUnavailable());
    for (int second = 1; second < 10; ++second) {
        world.tick();
    }
    EXPECT_EQ(world.countEvents("window.welcome.unasked"), 0u) << "not before ten seconds";
    world.tick();  // t = 10
    EXPECT_EQ(world.countEvents("window.welcome.unasked"), 1u);
    EXPECT_EQ(world.count("Shortcut interception could not start; retrying after one second"), 1u);
    EXPECT_GE(world.countEvents("interceptor.start"), 11u) << "retried at every tick";

    // It recovers, fails again for long: the prompt does not come back.
    world.switcher->interception->tapCanStart = true;
    world.tick();
    EXPECT_EQ(world.count("Shortcut interception recovered"), 1u);
    world.switcher->interception->tapCanStart = false;
    world.switcher->interception->stop();
    for (int second = 0; second < 15; ++second) {
        world.tick();
    }
    EXPECT_EQ(world.countEvents("window.welcome.unasked"), 1u);
    EXPECT_EQ(world.count("Shortcut interception could not start; retrying after one second"), 2u);
}

TEST(PermissionMonitorSecureInput, EachChangeIsLoggedOnceAndTheInterceptorFollowsEverySecond) {
    MonitorWorld world;
    world.secureInput = true;
    world.startAndApply();
    EXPECT_EQ(world.count("Secure Input enabled; switching continues through hot keys"), 1u)
        << "already on at start is logged";
    const int refreshesAtStart = world.switcher->interception->secureInputRefreshes;
    world.tick();
    world.tick();
    world.secureInput = false;
    world.tick();
    world.tick();
    world.secureInput = true;
    world.tick();
    EXPECT_EQ(world.count("Secure Input enabled; switching continues through hot keys"), 2u);
    EXPECT_EQ(world.count("Secure Input disabled; the event tap handles switching"), 1u);
    EXPECT_EQ(world.switcher->interception->secureInputRefreshes, refreshesAtStart + 5);
}

TEST(PermissionMonitorAccessibility, RevokingAndGrantingAgainActInOneTickEach) {
    MonitorWorld world;
    world.startAndApply();
    std::size_t before = world.log.size();
    world.permissions->accessibility = false;
    world.tick();
    EXPECT_EQ(world.eventsSince(before),
              (std::vector<std::string>{"window.stopShortcutRecording", "interceptor.stop",
                                        "window.welcome.unasked"}));
    world.tick();
    EXPECT_FALSE(world.switcher->interception->tap) << "not started without Accessibility";

    before = world.log.size();
    world.permissions->accessibility = true;
    world.tick();
    EXPECT_EQ(world.eventsSince(before),
              (std::vector<std::string>{"tracker.restartAccessibility", "interceptor.start"}));
}

}  // namespace
}  // namespace vorsett
