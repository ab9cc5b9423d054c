#include <gtest/gtest.h>

#include "support/ControllerWorld.h"

namespace vorsett {
namespace {

using Api = SwitcherPanelControllerTestApi;
using MonitorKind = test::ManualEventMonitors::Kind;
using test::ControllerWorld;

// Windows A (front, most recent), B and C of three applications, and a
// controller whose preparations the test finishes by hand.
struct ActionsWorld : ControllerWorld {
    std::vector<std::function<void()>> preparations;

    explicit ActionsWorld(int windowCount = 3) {
        const std::vector<std::string> names{"C", "B", "A"};
        const int first = 3 - windowCount;
        addSingleWindowApplications({names.begin() + first, names.end()}, 100.0 * first, 100);
        make([this](SwitcherPanelController::Dependencies& d) {
            d.snapshotPreparation = [this](std::function<void()> completion) {
                preparations.push_back(std::move(completion));
            };
        });
    }

    void finishPreparation() {
        ASSERT_FALSE(preparations.empty());
        auto completion = preparations.back();
        completion();
        run();
    }
};

TEST(SwitcherPanelControllerActions, MovesAndACommitQueuedBeforeTheSessionSwitchUnseen) {
    ActionsWorld world;
    ASSERT_EQ(world.titles(), (std::vector<std::string>{"A", "B", "C"}));
    SwitcherPanelController& controller = *world.controller;

    controller.requestOverlayOpen(SwitchDirection::forward);
    controller.move(SwitchDirection::forward);
    controller.move(SwitchDirection::forward);
    controller.commitSelection();
    EXPECT_EQ(Api::pendingSessionActions(controller).size(), 3u);
    world.finishPreparation();

    // The session opened on B; two steps on is A, wrapping past C.
    EXPECT_EQ(world.focusedTitle(), "A");
    EXPECT_FALSE(controller.hasSession());
    EXPECT_TRUE(world.primary()->appliedModels.empty()) << "nothing was shown";
    EXPECT_FALSE(world.primary()->isVisible());
    ASSERT_EQ(world.outcomes.size(), 1u);
    EXPECT_EQ(world.outcomes[0].first, OverlayOpenOutcome::resolvedBeforePresentation);
    EXPECT_EQ(world.sessionDidEndCount, 1);
}

TEST(SwitcherPanelControllerActions, OneMoveAndACommitSwitchToTheRowAfterTheInitialSelection) {
    ActionsWorld world;
    SwitcherPanelController& controller = *world.controller;
    controller.requestOverlayOpen(SwitchDirection::forward);
    controller.move(SwitchDirection::forward);
    controller.commitSelection();
    world.finishPreparation();
    EXPECT_EQ(world.focusedTitle(), "C");
    EXPECT_EQ(world.titles().front(), "C");
}

TEST(SwitcherPanelControllerActions, AQueuedNumberBeyondTheListResolvesNothing) {
    ActionsWorld world(2);
    SwitcherPanelController& controller = *world.controller;
    controller.requestOverlayOpen(SwitchDirection::forward);
    controller.enqueueSessionAction(PendingSessionAction::activateNumber(3));
    controller.move(SwitchDirection::forward);
    world.finishPreparation();

    // The overlay opens normally and the move is replayed on it.
    ASSERT_TRUE(controller.hasSession());
    EXPECT_TRUE(world.primary()->isVisible());
    EXPECT_EQ(world.selectedTitle(), "A");
    EXPECT_TRUE(Api::pendingSessionActions(controller).empty());
    EXPECT_EQ(world.focusedTitle(), "A") << "nothing was activated";
}

TEST(SwitcherPanelControllerActions, AQueuedNumberThatNamesARowActivatesIt) {
    ActionsWorld world;
    SwitcherPanelController& controller = *world.controller;
    controller.requestOverlayOpen(SwitchDirection::forward);
    controller.enqueueSessionAction(PendingSessionAction::activateNumber(3));
    world.finishPreparation();
    EXPECT_EQ(world.focusedTitle(), "C");
    ASSERT_EQ(world.outcomes.size(), 1u);
    EXPECT_EQ(world.outcomes[0].first, OverlayOpenOutcome::resolvedBeforePresentation);
}

TEST(SwitcherPanelControllerActions, AnActionWithoutSessionOrPreparationIsDropped) {
    ActionsWorld world;
    SwitcherPanelController& controller = *world.controller;
    controller.move(SwitchDirection::forward);
    controller.commitSelection();
    EXPECT_TRUE(Api::pendingSessionActions(controller).empty());
    EXPECT_TRUE(world.log.contains("Session action dropped: no session or preparation"));
}

TEST(SwitcherPanelControllerActions, QuickTapsSwitchInBothDirectionsWithoutAnOverlay) {
    {
        ActionsWorld world;
        world.controller->activateQuickly(SwitchDirection::forward);
        world.run();
        EXPECT_EQ(world.focusedTitle(), "B");
        EXPECT_FALSE(world.controller->hasSession());
        EXPECT_TRUE(world.primary()->appliedModels.empty());
        EXPECT_EQ(world.sessionDidEndCount, 0);
    }
    {
        ActionsWorld world;
        world.controller->activateQuickly(SwitchDirection::backward);
        world.run();
        EXPECT_EQ(world.focusedTitle(), "C");
    }
}

TEST(SwitcherPanelControllerActions, AQuickTapWithOneWindowAndNoOtherApplicationDoesNothing) {
    ActionsWorld world(1);
    world.controller->activateQuickly(SwitchDirection::forward);
    world.run();
    EXPECT_EQ(world.focusedTitle(), "A");
    EXPECT_TRUE(world.records.empty());
    EXPECT_FALSE(world.log.contains("Activation"));
}

TEST(SwitcherPanelControllerActions, AHeldOpenOverlayClosesOnClicksOutsideItsPanels) {
    ActionsWorld world;
    SwitcherPanelController& controller = *world.controller;
    controller.requestOverlayOpen(SwitchDirection::forward);
    world.finishPreparation();
    ASSERT_TRUE(controller.hasSession());
    controller.setOutsideClickMonitoringHoldsSessionOpen(true);
    controller.startOutsideClickMonitoring();
    controller.startOutsideClickMonitoring();
    EXPECT_EQ(world.monitors->count(MonitorKind::localMouseDown), 1) << "installed once";

    // A click on its own panel keeps it open; one elsewhere in the program closes it.
    world.monitors->trigger(MonitorKind::localMouseDown, world.primary()->windowNumber());
    EXPECT_TRUE(controller.hasSession());
    world.monitors->trigger(MonitorKind::localMouseDown, 4242);
    EXPECT_FALSE(controller.hasSession());
    EXPECT_EQ(world.sessionDidEndCount, 1);
    EXPECT_EQ(world.monitors->installedCount(), 0u) << "the session end removes the monitors";

    // A click in another application closes it too.
    controller.requestOverlayOpen(SwitchDirection::forward);
    world.finishPreparation();
    controller.startOutsideClickMonitoring();
    world.monitors->trigger(MonitorKind::globalMouseDown);
    EXPECT_FALSE(controller.hasSession());
}

TEST(SwitcherPanelControllerActions, LosingKeyStatusClosesOnlyASearchingOrHeldOpenOverlay) {
    ActionsWorld world;
    SwitcherPanelController& controller = *world.controller;
    controller.requestOverlayOpen(SwitchDirection::forward);
    world.finishPreparation();
    controller.startOutsideClickMonitoring();

    // Neither searching nor held open: losing key status changes nothing.
    world.monitors->keyWindow = 0;
    world.monitors->trigger(MonitorKind::resignKey);
    world.run();
    EXPECT_TRUE(controller.hasSession());

    controller.beginSearch();
    // Key moved to another of the overlay's panels: still open. The check
    // waits one turn of the main queue.
    world.monitors->keyWindow = world.primary()->windowNumber();
    world.monitors->trigger(MonitorKind::resignKey);
    world.run();
    EXPECT_TRUE(controller.hasSession());

    world.monitors->keyWindow = 7;
    world.monitors->trigger(MonitorKind::resignKey);
    EXPECT_TRUE(controller.hasSession()) << "not before the main queue turns";
    world.run();
    EXPECT_FALSE(controller.hasSession());
}

TEST(SwitcherPanelControllerActions, TheSearchFieldIsReportedFocusedOnceTheFocusArrives) {
    ActionsWorld world;
    SwitcherPanelController& controller = *world.controller;
    int focused = 0;
    controller.setSearchFieldDidFocus([&] { ++focused; });
    controller.requestOverlayOpen(SwitchDirection::forward);
    world.finishPreparation();
    world.primary()->deferKey();

    controller.beginSearch();
    ASSERT_FALSE(controller.primaryPanelIsKeyWindow());
    ASSERT_EQ(focused, 1) << "the search reports the field when it begins";

    // Another window becoming key says nothing about the field.
    world.monitors->trigger(MonitorKind::becomeKey);
    EXPECT_EQ(focused, 1);

    // Once the panel holds the focus, the field can take keys: said again.
    world.primary()->grantKey();
    world.monitors->trigger(MonitorKind::becomeKey);
    EXPECT_EQ(focused, 2);

    // Not for a panel whose search has ended.
    controller.endSession();
    world.monitors->trigger(MonitorKind::becomeKey);
    EXPECT_EQ(focused, 2);
}

}  // namespace
}  // namespace vorsett
