#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "control/WindowActivationSystem.h"
#include "support/ControllerWorld.h"

namespace vorsett {
namespace {

using Api = SwitcherPanelControllerTestApi;
using test::ControllerWorld;

// Windows A (front), B and C, each of its own application.
struct EndWorld : ControllerWorld {
    EndWorld() { addSingleWindowApplications({"C", "B", "A"}); }

    WindowModel model(const std::string& title) const { return windowTitled(title).value(); }
};

// An activation system whose windows never come forward: with no application
// running every activation fails; with them running and their windows in
// place, every activation ends unconfirmed.
class NothingComesForward final : public WindowActivationSystem {
  public:
    explicit NothingComesForward(bool applicationsRun) : applicationsRun_(applicationsRun) {}

    bool isApplicationRunning(ProcessIdentifier) override { return applicationsRun_; }
    void unhideApplication(ProcessIdentifier) override {}
    void activateApplication(const WindowModel&) override {}
    bool makeWindowFrontAndKey(ProcessIdentifier, WindowNumber) override { return false; }
    WindowActivationResult focusedWindowMatches(const WindowModel&) override {
        return applicationsRun_ ? WindowActivationResult::unconfirmed
                                : WindowActivationResult::failed;
    }
    bool accessibilityWindowIsValid(const WindowModel&) override { return applicationsRun_; }
    void unminimizeWindow(const WindowModel&) override {}
    PressOutcome pressWindowMenuItem(const WindowModel&) override {
        return PressOutcome::notPressed;
    }
    void raiseAndFocusWindow(const WindowModel&) override {}

  private:
    const bool applicationsRun_;
};

TEST(SwitcherPanelControllerSessionEnd, EndingIsSafeAnyTimeAndLeavesNothingBehind) {
    EndWorld world;
    SwitcherPanelController& controller = world.make();
    // Without any session.
    controller.endSession();
    EXPECT_FALSE(controller.hasSession());

    world.open();
    controller.beginSearch();  // searching installs the outside-click monitors
    controller.move(SwitchDirection::forward);
    ASSERT_TRUE(Api::hasOutsideClickMonitors(controller));
    const std::int64_t searches = Api::applicationSearchGeneration(controller);

    controller.endSession();
    controller.endSession();
    EXPECT_FALSE(controller.hasSession());
    EXPECT_FALSE(world.primary()->isVisible());
    EXPECT_GE(world.primary()->resetCount, 1);
    EXPECT_GE(world.primary()->searchFieldResetCount, 1);
    EXPECT_FALSE(Api::hasOutsideClickMonitors(controller));
    EXPECT_EQ(world.monitors->installedCount(), 0u);
    EXPECT_FALSE(Api::hasDisplayLink(controller));
    EXPECT_FALSE(Api::hasViewportBeforeSearch(controller));
    EXPECT_FALSE(Api::retainedRailScopeTargetIdentity(controller));
    EXPECT_FALSE(Api::sessionHasScreenRecordingPermission(controller));
    EXPECT_FALSE(Api::preparationIsRunning(controller));
    EXPECT_FALSE(controller.preparationIsReady());
    EXPECT_TRUE(Api::pendingSessionActions(controller).empty());
    EXPECT_TRUE(controller.modifierReleaseCanCommit());
    EXPECT_GT(Api::applicationSearchGeneration(controller), searches);
    EXPECT_EQ(world.sessionDidEndCount, 0) << "ending alone does not report to the interceptor";
    ASSERT_EQ(world.outcomes.size(), 1u);
    EXPECT_EQ(world.outcomes[0].first, OverlayOpenOutcome::closedBeforePresentation);
}

TEST(SwitcherPanelControllerSessionEnd, ACommitActivatesAndRecordsTheSwitch) {
    EndWorld world;
    SwitcherPanelController& controller = world.make();
    world.open();
    ASSERT_EQ(world.selectedTitle(), "B");
    controller.commitSelection();
    EXPECT_FALSE(controller.hasSession());
    EXPECT_EQ(world.sessionDidEndCount, 1);
    EXPECT_EQ(world.titles().front(), "B") << "moved to the front at the request";
    world.run();
    EXPECT_EQ(world.focusedTitle(), "B");
    ASSERT_EQ(world.records.size(), 1u);
    EXPECT_EQ(world.records[0], (SwitchRecord{"com.example.AppB", false, false}));
    EXPECT_TRUE(world.log.contains("Activation activated after"));
}

TEST(SwitcherPanelControllerSessionEnd, ASupersededActivationRecordsNothing) {
    EndWorld world;
    SwitcherPanelController& controller = world.make();
    Api::activateTarget(controller, world.model("B"), false);
    Api::activateTarget(controller, world.model("C"), true);
    world.run();
    EXPECT_EQ(world.focusedTitle(), "C");
    ASSERT_EQ(world.records.size(), 1u);
    EXPECT_EQ(world.records[0].bundleIdentifier, "com.example.AppC");
    EXPECT_TRUE(world.records[0].isFromSearch);
    EXPECT_TRUE(world.log.contains("Activation superseded after 0 ms"));
}

TEST(SwitcherPanelControllerSessionEnd, AFailedActivationForgetsTheWindowUnlessAMenuItemReachesIt) {
    for (bool throughMenuItem : {false, true}) {
        SCOPED_TRACE(throughMenuItem);
        EndWorld world;
        SwitcherPanelController& controller =
            world.make([](SwitcherPanelController::Dependencies& d) {
                WindowActivator::Configuration configuration;
                configuration.system = std::make_shared<NothingComesForward>(false);
                d.activator = WindowActivator::make(std::move(configuration));
            });
        WindowModel target = world.model("C");
        target.activatesThroughMenuItem = throughMenuItem;
        Api::activateTarget(controller, target, false);
        world.run();
        EXPECT_TRUE(world.log.contains("Activation failed after"));
        EXPECT_TRUE(world.records.empty());
        EXPECT_EQ(world.has("C"), throughMenuItem);
    }
}

// A window that never came forward was not visited: the order stays as the
// user left it, whether the switch ended unconfirmed or failed.
TEST(SwitcherPanelControllerSessionEnd, ASwitchThatDidNotLandLeavesTheRecencyOrderAsItWas) {
    struct Case {
        const char* result;
        bool applicationsRun;
        bool recorded;
    };
    const std::vector<Case> cases = {
        {"unconfirmed", true, true},
        {"failed", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        EndWorld world;
        SwitcherPanelController& controller =
            world.make([&](SwitcherPanelController::Dependencies& d) {
                WindowActivator::Configuration configuration;
                configuration.system = std::make_shared<NothingComesForward>(c.applicationsRun);
                d.activator = WindowActivator::make(std::move(configuration));
            });
        const std::vector<std::string> before = world.titles();
        ASSERT_EQ(before.front(), "A");
        // Reached through a menu item, the failed window stays in the inventory.
        WindowModel target = world.model("C");
        target.activatesThroughMenuItem = true;
        Api::activateTarget(controller, target, false);
        EXPECT_EQ(world.titles().front(), "C") << "moved to the front at the request";
        world.run();
        EXPECT_TRUE(world.log.contains(std::string("Activation ") + c.result + " after"));
        EXPECT_EQ(world.records.size(), c.recorded ? 1u : 0u);
        EXPECT_EQ(world.titles(), before);
    }
}

// While a switch that will not land is still being confirmed, the user focuses B by hand:
// that focus was held back while the switch was pending, and counts once it is over.
TEST(SwitcherPanelControllerSessionEnd, AWindowFocusedByHandWhileASwitchFailsToLandCountsAfterIt) {
    EndWorld world;
    SwitcherPanelController& controller = world.make([](SwitcherPanelController::Dependencies& d) {
        WindowActivator::Configuration configuration;
        configuration.system = std::make_shared<NothingComesForward>(true);
        d.activator = WindowActivator::make(std::move(configuration));
    });
    ASSERT_EQ(world.titles(), (std::vector<std::string>{"A", "B", "C"}));
    WindowModel target = world.model("C");
    target.activatesThroughMenuItem = true;
    Api::activateTarget(controller, target, false);
    world.runtime->mainQueue()->asyncAfter(0.01, [&world] {
        world.desktop->activate(world.processes["B"]);
        world.desktop->focus(world.numbers["B"]);
    });
    world.run();
    ASSERT_TRUE(world.log.contains("Activation unconfirmed after"));
    // Before any later refresh of the windows could happen to read the focus.
    EXPECT_EQ(world.titles().front(), "B");
}

TEST(SwitcherPanelControllerSessionEnd, AStaleActivationMarkDoesNotFreezeTheRecencyOrder) {
    EndWorld world;
    SwitcherPanelController& controller = world.make();
    const WindowModel b = world.model("B");
    WindowModel c = world.model("C");

    // C leaves the inventory while the overlay still lists it.
    world.desktop->closeWindow(world.numbers["C"]);
    world.settle(1);
    ASSERT_FALSE(world.has("C"));

    // Commit B, then at once the vanished C: B's request is superseded, C's
    // cannot mark its window.
    Api::activateTarget(controller, b, false);
    Api::activateTarget(controller, c, false);
    world.run();
    world.settle(1);

    // The user focuses A by hand: the order must follow.
    world.desktop->activate(world.processes["A"]);
    world.desktop->focus(world.numbers["A"]);
    world.settle(1);
    EXPECT_EQ(world.titles().front(), "A");
}

// A switch to B on another Space, where C was focused last: the desktop focuses C on
// the way and C, answering late, takes the focus from B for a moment. The switch ends on
// B, and C, which the user never chose, does not come between B and A: the next quick
// switch goes back to A.
TEST(SwitcherPanelControllerSessionEnd, AWindowFocusedOnTheWayDoesNotComeBetweenTheSwitchAndA) {
    EndWorld world;
    world.desktop->moveToSpace(world.numbers["B"], 2);
    world.desktop->moveToSpace(world.numbers["C"], 2);
    SwitcherPanelController& controller = world.make();
    world.settle(1);
    ASSERT_EQ(world.titles(), (std::vector<std::string>{"A", "B", "C"}));
    world.desktop->setFocusFallback(world.numbers["C"], 0.005);

    Api::activateTarget(controller, world.model("B"), false);
    world.run();
    world.settle(1);
    EXPECT_EQ(world.focusedTitle(), "B");
    EXPECT_EQ(world.titles(), (std::vector<std::string>{"B", "A", "C"}));
}

TEST(SwitcherPanelControllerSessionEnd, LaunchingAnApplicationRecordsItNeverBeyondCommandTab) {
    EndWorld world;
    SwitcherPanelController& controller = world.make();
    InstalledApplication application;
    application.name = "Calculator";
    application.url = "/usr/share/applications/calculator.desktop";
    application.bundleIdentifier = "org.example.Calculator";
    Api::openApplication(controller, application, true);
    EXPECT_TRUE(world.records.empty()) << "recorded once the workspace answered";
    world.run();
    ASSERT_EQ(world.records.size(), 1u);
    EXPECT_EQ(world.records[0], (SwitchRecord{"org.example.Calculator", false, true}));
    EXPECT_EQ(world.desktop->openedURLs(), (std::vector<std::string>{application.url}));
}

TEST(SwitcherPanelControllerSessionEnd, AFailedLaunchIsToldWithTheSystemsReasonAndRecordsNothing) {
    EndWorld world;
    std::vector<std::pair<std::string, std::string>> failures;
    SwitcherPanelController& controller =
        world.make([&](SwitcherPanelController::Dependencies& dependencies) {
            dependencies.applicationOpenDidFail = [&](const std::string& name,
                                                      const std::string& reason) {
                failures.emplace_back(name, reason);
            };
        });
    // A description in the system's words may hold anything, braces included.
    world.desktop->setOpenURLFailure(WorkspaceOpenError{2, "No such file {0} %s"});
    InstalledApplication application;
    application.name = "Calculator";
    application.url = "/usr/share/applications/calculator.desktop";
    application.bundleIdentifier = "org.example.Calculator";
    Api::openApplication(controller, application, false);
    world.run();
    EXPECT_TRUE(world.records.empty());
    EXPECT_TRUE(world.desktop->openedURLs().empty());
    EXPECT_EQ(
        world.log.messages("ApplicationLaunch"),
        (std::vector<std::string>{"Could not open application: error 2 (No such file {0} %s)"}));
    // Where the user sees it: the overlay has closed on nothing.
    EXPECT_EQ(
        failures,
        (std::vector<std::pair<std::string, std::string>>{{"Calculator", "No such file {0} %s"}}));
}

TEST(SwitcherPanelControllerSessionEnd, ACancelFromTheContentViewClosesAndReports) {
    EndWorld world;
    SwitcherPanelController& controller = world.make();
    world.open();
    ASSERT_TRUE(world.primary()->cancelDidRequest);
    world.primary()->cancelDidRequest();
    EXPECT_FALSE(controller.hasSession());
    EXPECT_EQ(world.sessionDidEndCount, 1);
    EXPECT_EQ(world.focusedTitle(), "A");
}

TEST(SwitcherPanelControllerSessionEnd, BeyondCommandTabComparesWithTheProcessesMostRecentWindow) {
    WindowModel front;
    front.identity = WindowIdentity{7, 70, std::nullopt};
    WindowModel back = front;
    back.identity.windowIdentifier = 71;
    WindowModel other;
    other.identity = WindowIdentity{8, 80, std::nullopt};
    const std::vector<WindowModel> order{other, front, back};
    EXPECT_FALSE(SwitchRecord::isBeyondCommandTabFor(front, order));
    EXPECT_TRUE(SwitchRecord::isBeyondCommandTabFor(back, order));
    EXPECT_FALSE(SwitchRecord::isBeyondCommandTabFor(other, order));
    WindowModel tab = front;
    tab.destinationKind = WindowDestinationKind::windowLevelDestination;
    EXPECT_TRUE(SwitchRecord::isBeyondCommandTabFor(tab, order));
    WindowModel stranger;
    stranger.identity = WindowIdentity{9, 90, std::nullopt};
    EXPECT_FALSE(SwitchRecord::isBeyondCommandTabFor(stranger, order));
}

}  // namespace
}  // namespace vorsett
