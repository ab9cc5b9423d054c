#include <gtest/gtest.h>

#include "support/ControllerWorld.h"

namespace vorsett {
namespace {

using Api = SwitcherPanelControllerTestApi;
using test::addApp;
using test::ControllerWorld;
using test::numberedScreen;
using test::titled;

// A window on each of two displays side by side; the overlay shows on all
// displays.
struct TwoDisplayWorld : ControllerWorld {
    WindowNumber left = 0;
    WindowNumber right = 0;

    TwoDisplayWorld() {
        screens->setScreens({numberedScreen(1, Rect{0, 0, 1440, 900}),
                             numberedScreen(2, Rect{1440, 0, 1920, 1080})});
        ProcessIdentifier editor = addApp(*desktop, "Editor");
        left = desktop->addWindow(editor, titled("Left", 100));
        right = desktop->addWindow(editor, titled("Right", 1600));
        desktop->activate(editor);
        desktop->focus(left);
        runtime->runUntilIdle();
        appSettings->setDisplayVisibility(AppSettings::DisplayVisibility::allDisplays);
        make();
    }

    std::optional<std::uint32_t> displayOf(const std::shared_ptr<PanelSurface>& surface) const {
        auto screen = surface->screen();
        return screen ? screen->displayIdentifier : std::nullopt;
    }
};

TEST(SwitcherPanelControllerSurfaces, TheFocusDisplayGetsThePrimaryPanelAndSurfacesAreReused) {
    TwoDisplayWorld world;
    SwitcherPanelController& controller = *world.controller;
    world.open();
    ASSERT_EQ(controller.presentedAdditionalSurfaces().size(), 1u);
    EXPECT_EQ(world.displayOf(controller.primarySurface()), 1u);
    EXPECT_EQ(world.displayOf(controller.presentedAdditionalSurfaces()[0]), 2u);
    const std::size_t made = world.factory->made.size();
    controller.endSession();

    // The most recent window is now on the second display: the panels swap
    // displays and the kept surface serves the first one.
    world.desktop->focus(world.right);
    world.run();
    world.open();
    EXPECT_EQ(world.displayOf(controller.primarySurface()), 2u);
    ASSERT_EQ(controller.presentedAdditionalSurfaces().size(), 1u);
    EXPECT_EQ(world.displayOf(controller.presentedAdditionalSurfaces()[0]), 1u);
    EXPECT_EQ(world.factory->made.size(), made) << "no new panel was made";
}

TEST(SwitcherPanelControllerSurfaces, AnOverlayThatFollowsThePointerOpensOnThePointersDisplay) {
    TwoDisplayWorld world;
    SwitcherPanelController& controller = *world.controller;
    world.appSettings->setDisplayVisibility(AppSettings::DisplayVisibility::followMouseCursor);
    // The focused window is on the first display either way.
    for (const auto& [pointer, display] :
         {std::pair{Point{2000, 500}, 2u}, std::pair{Point{100, 100}, 1u}}) {
        world.monitors->pointer = pointer;
        world.open();
        EXPECT_EQ(world.displayOf(controller.primarySurface()), display);
        EXPECT_TRUE(controller.presentedAdditionalSurfaces().empty());
        controller.endSession();
        world.run();
    }

    // With one display the overlay is on it, wherever the window system
    // would say the pointer is, and it is asked only once the panel is
    // shown, to anchor the hover.
    world.screens->setScreens({numberedScreen(1, Rect{0, 0, 1440, 900})});
    world.run();
    world.monitors->pointer.reset();
    const int queries = world.monitors->pointerQueries;
    world.open();
    EXPECT_EQ(world.displayOf(controller.primarySurface()), 1u);
    EXPECT_EQ(world.monitors->pointerQueries, queries + 1);
}

// Outside a session the display the overlay would open on is known too, so
// the program's windows open where the user is.
TEST(SwitcherPanelControllerSurfaces, TheOpeningDisplayIsTheOneTheOverlayWouldTake) {
    TwoDisplayWorld world;
    SwitcherPanelController& controller = *world.controller;
    const auto opening = [&] {
        const std::optional<Screen> screen = controller.openingScreen();
        return screen ? screen->displayIdentifier : std::nullopt;
    };
    EXPECT_EQ(opening(), 1u);
    world.desktop->focus(world.right);
    world.run();
    EXPECT_EQ(opening(), 2u) << "the focused window's display";
    world.appSettings->setDisplayVisibility(AppSettings::DisplayVisibility::focusedDisplay);
    EXPECT_EQ(opening(), 2u);
    world.appSettings->setDisplayVisibility(AppSettings::DisplayVisibility::mainDisplay);
    EXPECT_EQ(opening(), 1u);
    world.appSettings->setDisplayVisibility(AppSettings::DisplayVisibility::followMouseCursor);
    world.monitors->pointer = Point{100, 100};
    EXPECT_EQ(opening(), 1u) << "the pointer's display";
}

TEST(SwitcherPanelControllerSurfaces, UnpluggingADisplayDropsItsPanelAndBringsTheRestFront) {
    TwoDisplayWorld world;
    SwitcherPanelController& controller = *world.controller;
    world.open();
    ASSERT_EQ(controller.presentedAdditionalSurfaces().size(), 1u);
    world.screens->setScreens({numberedScreen(1, Rect{0, 0, 1440, 900})});
    world.primary()->take();
    world.postNotification(ApplicationNotification::didChangeScreenParameters);
    EXPECT_TRUE(controller.presentedAdditionalSurfaces().empty());
    EXPECT_TRUE(Api::additionalDisplays(controller).empty());
    const std::vector<std::string> events = world.primary()->take();
    EXPECT_NE(std::find(events.begin(), events.end(), "orderFront"), events.end());
    EXPECT_EQ(controller.surfaceFrames().size(), 1u);
}

TEST(SwitcherPanelControllerSurfaces, ADisplayChangeInsideAScopeKeepsEveryPanelsRail) {
    TwoDisplayWorld world;
    // The editor's two windows are one row, to step into.
    world.appSettings->setApplicationGrouped({"com.example.Editor", "Editor", std::nullopt}, true);
    world.open();
    SwitcherPanelController& controller = *world.controller;
    ASSERT_EQ(controller.presentedAdditionalSurfaces().size(), 1u);
    auto other = std::static_pointer_cast<test::RecordingPanelSurface>(
        controller.presentedAdditionalSurfaces()[0]);
    world.primary()->railSnapshot = OverlayRailSnapshot{};
    other->railSnapshot = OverlayRailSnapshot{};
    controller.showApplicationWindows();
    ASSERT_FALSE(controller.session()->scope().isRoot());
    ASSERT_TRUE(other->rootRailSnapshot);

    // The same displays report a change: the panels are placed again but
    // keep what they show.
    world.postNotification(ApplicationNotification::didChangeScreenParameters);
    ASSERT_EQ(controller.presentedAdditionalSurfaces().size(), 1u);
    EXPECT_EQ(controller.presentedAdditionalSurfaces()[0], other);
    EXPECT_TRUE(other->rootRailSnapshot) << "the second display keeps the root rail";
    EXPECT_TRUE(world.primary()->rootRailSnapshot);
    EXPECT_EQ(other->resetCount, 0);
}

TEST(SwitcherPanelControllerSurfaces, APanelKeepsTwentyFourPointsFromTheTopOfItsScreen) {
    TwoDisplayWorld world;
    world.appSettings->setDisplayVisibility(AppSettings::DisplayVisibility::focusedDisplay);
    world.appSettings->setOverlayGeometry(OverlayGeometry{std::nullopt, std::nullopt, 9, 0.9});
    world.open();
    const Screen screen = *world.primary()->screen();
    EXPECT_DOUBLE_EQ(world.primary()->frame().maxY(), screen.visibleFrame.maxY() - 24);
    EXPECT_DOUBLE_EQ(world.primary()->frame().midX(), screen.visibleFrame.midX());
}

TEST(SwitcherPanelControllerSurfaces, AForcedAppearanceReachesEveryPanel) {
    TwoDisplayWorld world;
    world.defaults->set(AppSettings::Key::overlayAppearance, "dark");
    world.open();
    auto other = std::static_pointer_cast<test::RecordingPanelSurface>(
        world.controller->presentedAdditionalSurfaces().at(0));
    EXPECT_EQ(world.primary()->appearance, AppSettings::OverlayAppearance::dark);
    EXPECT_EQ(other->appearance, AppSettings::OverlayAppearance::dark);

    // An appearance change redraws the washes and renders again.
    const int washes = other->washRedrawCount;
    const std::size_t renders = other->appliedModels.size();
    world.postNotification(ApplicationNotification::systemColorsDidChange);
    EXPECT_EQ(other->washRedrawCount, washes + 1);
    EXPECT_EQ(other->appliedModels.size(), renders + 1);
}

}  // namespace
}  // namespace vorsett
