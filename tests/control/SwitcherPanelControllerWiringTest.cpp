#include <gtest/gtest.h>

#include "control/ListViewportRules.h"
#include "support/ControllerWorld.h"

namespace vorsett {
namespace {

using Api = SwitcherPanelControllerTestApi;
using test::ControllerWorld;
using test::titled;

// Windows A (front), B and C, each of its own application.
struct WiringWorld : ControllerWorld {
    WiringWorld() {
        addSingleWindowApplications({"C", "B", "A"});
        make();
    }

    // An application that starts while the program runs, with one window.
    void launchWithWindow(const std::string& title) {
        ApplicationSpec spec;
        spec.bundleIdentifier = "com.example.App" + title;
        spec.name = "App" + title;
        desktop->openWindow(desktop->launch(spec), titled(title, 400));
    }
};

// The highlight moves off a window that closes, and a release switches to the
// row it moved to: the user sees that row highlighted as they let go.
TEST(SwitcherPanelControllerWiring,
     AfterTheHighlightedWindowClosesAReleaseSwitchesToTheNewHighlight) {
    WiringWorld world;
    world.open();
    ASSERT_EQ(world.selectedTitle(), "B");
    world.desktop->closeWindow(world.numbers["B"]);
    world.settle(1);
    // Its application still runs, now without a window.
    EXPECT_EQ(world.rowTitles(), (std::vector<std::string>{"A", "C", "AppB"}));
    EXPECT_EQ(world.selectedTitle(), "C");
    EXPECT_TRUE(world.controller->modifierReleaseCanCommit());

    world.controller->commitSelection();
    EXPECT_FALSE(world.controller->hasSession());
    world.run();
    EXPECT_EQ(world.focusedTitle(), "C");
    EXPECT_EQ(world.records.size(), 1u);
}

// A rows cycle is no choice of a row: a window closing after it does not make
// a release switch.
TEST(SwitcherPanelControllerWiring, AWindowClosingAfterARowsCycleKeepsTheReleaseFromSwitching) {
    WiringWorld world;
    world.open();
    world.controller->cycleRows();
    ASSERT_FALSE(world.controller->modifierReleaseCanCommit());
    world.desktop->closeWindow(world.numbers["B"]);
    world.settle(1);
    EXPECT_FALSE(world.controller->modifierReleaseCanCommit());
    world.controller->commitSelection();
    world.run();
    EXPECT_EQ(world.focusedTitle(), "A");
    EXPECT_TRUE(world.records.empty());
}

// The selected window is minimised while the overlay is open: its row goes to
// the end of a long list, among the minimised windows, and the selection goes
// with it. The list scrolls to it, since a release switches to that row; a
// refresh that leaves the selected row where it was does not scroll.
TEST(SwitcherPanelControllerWiring, TheSelectedRowStaysInViewWhenARefreshMovesIt) {
    ControllerWorld world;
    std::vector<std::string> titles;
    for (int index = 15; index >= 1; --index) {
        titles.push_back("W" + std::to_string(index));
    }
    world.addSingleWindowApplications(titles);
    world.make();
    world.open();
    ASSERT_EQ(world.selectedTitle(), "W2");
    ASSERT_EQ(world.controller->viewport().offsetInPoints, 0);
    ASSERT_TRUE(selectedRowIsInView(world));

    world.desktop->minimize(world.numbers["W2"]);
    world.settle(1);
    ASSERT_EQ(world.rowTitles().back(), "W2");
    ASSERT_EQ(world.selectedTitle(), "W2");
    EXPECT_TRUE(selectedRowIsInView(world))
        << "offset " << world.controller->viewport().offsetInPoints;
    EXPECT_GT(world.controller->viewport().offsetInPoints, 0);

    // The user scrolls back to the top; a change elsewhere leaves it there.
    world.controller->scrollList(-10000);
    ASSERT_FALSE(selectedRowIsInView(world));
    world.desktop->setTitle(world.numbers["W5"], "W5 renamed");
    world.settle(1);
    ASSERT_EQ(world.selectedTitle(), "W2");
    EXPECT_EQ(world.controller->viewport().offsetInPoints, 0);
}

TEST(SwitcherPanelControllerWiring, ANewWindowJoinsTheOpenListAtItsEnd) {
    WiringWorld world;
    world.open();
    const std::size_t renders = world.primary()->appliedModels.size();
    world.launchWithWindow("D");
    world.settle(1);
    EXPECT_EQ(world.rowTitles(), (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_EQ(world.selectedTitle(), "B");
    EXPECT_TRUE(world.controller->modifierReleaseCanCommit());
    EXPECT_GT(world.primary()->appliedModels.size(), renders) << "the refresh renders";
}

TEST(SwitcherPanelControllerWiring, AnInventoryChangeWithoutOverlayOnlyFeedsTheTabVisits) {
    WiringWorld world;
    world.launchWithWindow("D");
    world.settle(1);
    EXPECT_TRUE(Api::hasTabVisitSnapshots(*world.controller));
    EXPECT_FALSE(world.controller->hasSession());
    EXPECT_TRUE(world.primary()->appliedModels.empty());
}

TEST(SwitcherPanelControllerWiring, ContentViewRequestsReachTheController) {
    WiringWorld world;
    world.open();
    auto primary = world.primary();

    primary->searchDidRequest();
    EXPECT_TRUE(world.controller->session()->isSearching());
    EXPECT_TRUE(primary->searchFieldIsEditing());

    primary->cancelDidRequest();
    EXPECT_FALSE(world.controller->hasSession());

    world.open();
    primary->windowDidClick(2);
    EXPECT_FALSE(world.controller->hasSession());
    world.run();
    EXPECT_EQ(world.focusedTitle(), "C");
}

TEST(SwitcherPanelControllerWiring, CallbacksOutliveTheControllerHarmlessly) {
    WiringWorld world;
    world.open();
    std::shared_ptr<test::RecordingPanelSurface> primary = world.primary();
    world.controller.reset();
    primary->searchDidRequest();
    primary->hoverDidChange(1);
    primary->windowDidClick(1);
    primary->overlayDragDidBegin(OverlayDrag::Kind::move());
    primary->cancelDidRequest();
    // The tracker's change callback no longer reaches a controller either.
    world.launchWithWindow("D");
    world.settle(1);
    EXPECT_EQ(world.sessionDidEndCount, 0);
}

}  // namespace
}  // namespace vorsett
