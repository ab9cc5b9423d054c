#include <gtest/gtest.h>

#include <algorithm>

#include "support/ControllerWorld.h"

namespace vorsett {
namespace {

using Api = SwitcherPanelControllerTestApi;
using test::addApp;
using test::ControllerWorld;
using test::titled;

// "Mail" (front) with one window, "Notes" with two, "Music" with one.
struct NavigationWorld : ControllerWorld {
    ProcessIdentifier notes = 0;

    NavigationWorld() {
        ProcessIdentifier music = addApp(*desktop, "Music");
        WindowNumber song = desktop->addWindow(music, titled("Song", 500));
        desktop->activate(music);
        desktop->focus(song);
        runtime->runUntilIdle();
        notes = addApp(*desktop, "Notes");
        WindowNumber older = desktop->addWindow(notes, titled("Older", 300));
        WindowNumber newer = desktop->addWindow(notes, titled("Newer", 200));
        desktop->activate(notes);
        desktop->focus(older);
        runtime->runUntilIdle();
        desktop->focus(newer);
        runtime->runUntilIdle();
        ProcessIdentifier mail = addApp(*desktop, "Mail");
        WindowNumber inbox = desktop->addWindow(mail, titled("Inbox", 100));
        desktop->activate(mail);
        desktop->focus(inbox);
        runtime->runUntilIdle();
        make();
    }
};

TEST(SwitcherPanelControllerNavigation, MovesWrapAtBothEnds) {
    NavigationWorld world;
    SwitcherPanelController& controller = *world.controller;
    world.open();
    ASSERT_EQ(world.rowTitles(), (std::vector<std::string>{"Inbox", "Newer", "Older", "Song"}));
    controller.selectTarget(3);
    controller.move(SwitchDirection::forward);
    EXPECT_EQ(world.selectedTitle(), "Inbox");
    controller.move(SwitchDirection::backward);
    EXPECT_EQ(world.selectedTitle(), "Song");
    EXPECT_EQ(world.primary()->lastModel()->selectedIndex, 3) << "each move renders";

    // Out-of-range indexes change nothing.
    controller.selectTarget(4);
    controller.selectTarget(-1);
    EXPECT_EQ(world.selectedTitle(), "Song");
}

TEST(SwitcherPanelControllerNavigation, AnOpenedOverlayAnchorsThePointerWhereItRests) {
    NavigationWorld world;
    world.monitors->pointer = Point{70, 80};
    world.open();
    ASSERT_TRUE(world.primary()->pointerActivation);
    EXPECT_EQ(world.primary()->pointerActivation->origin, (Point{70, 80}));
    EXPECT_FALSE(world.primary()->pointerActivation->isActive);
}

TEST(SwitcherPanelControllerNavigation, AMoveReanchorsThePointerAndAllowsTheCommit) {
    NavigationWorld world;
    SwitcherPanelController& controller = *world.controller;
    world.open();
    controller.setModifierReleaseCanCommit(false);
    world.monitors->pointer = Point{40, 50};
    controller.move(SwitchDirection::forward);
    EXPECT_TRUE(controller.modifierReleaseCanCommit());
    ASSERT_TRUE(world.primary()->pointerActivation);
    EXPECT_EQ(world.primary()->pointerActivation->origin, (Point{40, 50}));
    EXPECT_FALSE(world.primary()->pointerActivation->isActive);
}

TEST(SwitcherPanelControllerNavigation, AnApplicationKeyCyclesThroughItsTargets) {
    NavigationWorld world;
    SwitcherPanelController& controller = *world.controller;
    world.open();
    controller.selectApplication("com.example.Notes");
    EXPECT_EQ(world.selectedTitle(), "Newer");
    controller.selectApplication("com.example.Notes");
    EXPECT_EQ(world.selectedTitle(), "Older");

    // A key without a target renders nothing and keeps the commit rule.
    controller.setModifierReleaseCanCommit(false);
    const std::size_t renders = world.primary()->appliedModels.size();
    controller.selectApplication("com.example.Nothing");
    EXPECT_EQ(world.primary()->appliedModels.size(), renders);
    EXPECT_FALSE(controller.modifierReleaseCanCommit());
    EXPECT_EQ(world.selectedTitle(), "Older");
}

TEST(SwitcherPanelControllerNavigation,
     TheRowsKeyRegroupsAnApplicationAndThenReleasingDoesNotSwitch) {
    NavigationWorld world;
    SwitcherPanelController& controller = *world.controller;
    int cycles = 0;
    controller.setRowsDidCycle([&] { cycles += 1; });
    world.open();
    ASSERT_EQ(world.selectedTitle(), "Newer");

    // One row per window → one row for the application.
    controller.cycleRows();
    EXPECT_TRUE(world.appSettings->isApplicationGrouped("com.example.Notes"));
    EXPECT_EQ(world.rowTitles().size(), 3u);
    EXPECT_EQ(cycles, 1);
    EXPECT_FALSE(controller.modifierReleaseCanCommit());

    // Releasing the modifiers now closes without switching.
    controller.commitSelection();
    EXPECT_FALSE(controller.hasSession());
    world.run();
    EXPECT_EQ(world.focusedTitle(), "Inbox");
    EXPECT_TRUE(world.records.empty());

    // The next press goes back to one row per window.
    world.open();
    world.controller->selectApplication("com.example.Notes");
    world.controller->cycleRows();
    EXPECT_FALSE(world.appSettings->isApplicationGrouped("com.example.Notes"));
    EXPECT_EQ(world.appSettings->eligibleWindowTabPresentation("com.example.Notes"),
              EligibleWindowTabPresentation::nested);
    EXPECT_EQ(world.rowTitles().size(), 4u);
}

TEST(SwitcherPanelControllerNavigation, TheRowsKeyDoesNothingWhileSearching) {
    NavigationWorld world;
    SwitcherPanelController& controller = *world.controller;
    world.open();
    controller.beginSearch();
    controller.cycleRows();
    EXPECT_FALSE(world.appSettings->isApplicationGrouped("com.example.Notes"));
    EXPECT_TRUE(controller.modifierReleaseCanCommit());
}

TEST(SwitcherPanelControllerNavigation, LeftAtTheRootOfAnUnfilteredSessionDoesNothing) {
    NavigationWorld world;
    SwitcherPanelController& controller = *world.controller;
    world.open();
    const std::size_t renders = world.primary()->appliedModels.size();
    controller.showAllApplications();
    EXPECT_EQ(world.rowTitles().size(), 4u);
    EXPECT_EQ(world.primary()->appliedModels.size(), renders);
    EXPECT_TRUE(world.announcer->announcements().empty());
}

TEST(SwitcherPanelControllerNavigation, WideningAFilteredSessionKeepsTheSelectedWindow) {
    // Left at the root and removing the search scope both widen a session
    // narrowed to Notes; the widened list would otherwise select "Newer".
    const std::vector<std::pair<std::string, bool>> routes{{"Left", false}, {"search scope", true}};
    for (const auto& [route, searching] : routes) {
        NavigationWorld world;
        SwitcherPanelController& controller = *world.controller;
        // Narrowed to Notes, with Mail in front again.
        const std::optional<ProcessIdentifier> mail = world.desktop->frontmostProcess();
        ASSERT_TRUE(mail);
        world.desktop->activate(world.notes);
        world.run();
        controller.filterToFrontmostApplication();
        world.desktop->activate(*mail);
        world.run();
        world.open();
        if (searching) {
            controller.beginSearch();
        }
        const std::vector<std::string> filtered = world.rowTitles();
        const auto older = std::find(filtered.begin(), filtered.end(), "Older");
        ASSERT_NE(older, filtered.end()) << route;
        controller.selectTarget(static_cast<int>(older - filtered.begin()));

        if (searching) {
            controller.removeSearchScope();
        } else {
            controller.showAllApplications();
        }
        EXPECT_FALSE(Api::applicationFilter(controller)) << route;
        EXPECT_EQ(world.rowTitles().size(), 4u) << route;
        EXPECT_EQ(world.selectedTitle(), "Older") << route;
        EXPECT_EQ(world.primary()->lastModel()->selectedIndex,
                  controller.session()->selectedIndex())
            << route;
    }
}

TEST(SwitcherPanelControllerNavigation, SteppingIntoAGroupKeepsTheRootRailAndSteppingOutDropsIt) {
    NavigationWorld world;
    world.appSettings->setApplicationGrouped({"com.example.Notes", "Notes", std::nullopt}, true);
    SwitcherPanelController& controller = *world.controller;
    world.open();
    ASSERT_EQ(world.rowTitles().size(), 3u);
    OverlayRailSnapshot snapshot;
    snapshot.railSlots.push_back(OverlayRailSnapshot::Slot{
        targetIdentity(world.controller->session()->targets()[1]), Rect{}, Rect{}, {}, {}});
    world.primary()->railSnapshot = snapshot;
    controller.selectApplication("com.example.Notes");
    controller.setModifierReleaseCanCommit(false);

    controller.toggleApplicationWindows();
    ASSERT_FALSE(controller.session()->scope().isRoot());
    EXPECT_EQ(world.rowTitles(), (std::vector<std::string>{"Newer", "Older"}));
    ASSERT_TRUE(world.primary()->rootRailSnapshot);
    EXPECT_TRUE(world.primary()->rootRailSnapshot->railSlots[0].key.has_value())
        << "slots carry their rail keys";
    EXPECT_TRUE(Api::retainedRailScopeTargetIdentity(controller));
    EXPECT_TRUE(controller.modifierReleaseCanCommit());
    EXPECT_TRUE(Api::hasViewportForScope(controller, SwitchScope::root()));

    controller.toggleApplicationWindows();
    EXPECT_TRUE(controller.session()->scope().isRoot());
    EXPECT_FALSE(world.primary()->rootRailSnapshot);
    EXPECT_FALSE(Api::retainedRailScopeTargetIdentity(controller));
}

TEST(SwitcherPanelControllerNavigation, CommandsWithoutASessionQueueOrDoNothing) {
    NavigationWorld world;
    SwitcherPanelController& controller = *world.controller;
    controller.selectTarget(1);
    controller.showApplicationWindows();
    controller.showAllApplications();
    controller.toggleApplicationWindows();
    controller.cycleRows();
    EXPECT_FALSE(controller.hasSession());
    EXPECT_TRUE(world.primary()->appliedModels.empty());
    EXPECT_TRUE(world.appSettings->groupedApplicationBundleIdentifiers().empty());
}

}  // namespace
}  // namespace vorsett
