// Browsing into an application's windows and back out, as the user sees the
// list: where it stands in each scope, and what happens when the application
// being browsed quits while the overlay is open.

#include <gtest/gtest.h>

#include "platform/Strings.h"
#include "support/ControllerWorld.h"

namespace vorsett {
namespace {

using Api = SwitcherPanelControllerTestApi;
using test::ControllerWorld;
using test::titled;

// Twelve applications of one window each and "Notes" with twenty windows,
// shown as one group row. Notes was used after the first six applications,
// so its row stands in the middle of the list.
struct ScopeWorld : ControllerWorld {
    ProcessIdentifier notes = 0;

    ScopeWorld() {
        for (int index = 0; index < 12; ++index) {
            if (index == 6) {
                std::vector<WindowSpec> windows;
                for (int note = 0; note < 20; ++note) {
                    windows.push_back(titled("Note " + std::to_string(note)));
                }
                notes = addFrontApplication("Notes", windows).process;
            }
            const std::string name = "App" + std::to_string(index);
            addFrontApplication(name, {titled(name + " window")});
        }
        appSettings->setApplicationGrouped({"com.example.Notes", "Notes", std::nullopt}, true);
        make();
    }

    double offset() const { return controller->viewport().offsetInPoints; }
    bool inNotes() const {
        return controller->session()->scopeBundleIdentifier() == "com.example.Notes";
    }
    // What the list view was last told to show.
    double shownOffset() const { return primary()->lastModel()->listScrollOffset; }

    // Opens the overlay, highlights the Notes group and scrolls the root list
    // a little further, as a wheel would.
    void openAtNotes() {
        open();
        controller->selectApplication("com.example.Notes");
        primary()->scrollDidMove(20);
    }
};

TEST(SwitcherPanelControllerScope, EachScopeKeepsItsPlaceInTheList) {
    ScopeWorld world;
    world.openAtNotes();
    const double rootOffset = world.offset();
    ASSERT_GT(rootOffset, 0) << "the root list is scrolled";

    // Into Notes' windows: the list starts at the selection, and is scrolled
    // there too.
    world.primary()->showApplicationWindowsDidRequest();
    ASSERT_TRUE(world.inNotes());
    ASSERT_EQ(world.rowTitles().size(), 20u);
    for (int step = 0; step < 8; ++step) {
        world.controller->move(SwitchDirection::forward);
    }
    world.primary()->scrollDidMove(30);
    const double notesOffset = world.offset();
    ASSERT_GT(notesOffset, 0);
    ASSERT_NE(notesOffset, rootOffset);
    EXPECT_TRUE(Api::hasViewportForScope(*world.controller, SwitchScope::root()));

    // Back out: the root list is where it was left.
    world.primary()->showAllApplicationsDidRequest();
    ASSERT_TRUE(world.controller->session()->scope().isRoot());
    EXPECT_EQ(world.offset(), rootOffset);
    EXPECT_EQ(world.shownOffset(), rootOffset);

    // And in again: Notes opens at its most recent window once more, and the
    // list shows that row rather than the place it was left at.
    world.primary()->showApplicationWindowsDidRequest();
    ASSERT_TRUE(world.inNotes());
    EXPECT_EQ(world.controller->session()->selectedIndex(), 0);
    EXPECT_EQ(world.offset(), 0);
    EXPECT_EQ(world.shownOffset(), 0);

    // Out again: the root list has kept its place through both visits.
    world.primary()->showAllApplicationsDidRequest();
    EXPECT_EQ(world.offset(), rootOffset);

    // A new session forgets all of it.
    world.controller->endSession();
    world.open();
    EXPECT_FALSE(Api::hasViewportForScope(*world.controller, SwitchScope::root()));
    EXPECT_EQ(world.offset(), 0);
}

TEST(SwitcherPanelControllerScope, QuittingTheBrowsedApplicationReturnsToTheRootWhereItWasLeft) {
    ScopeWorld world;
    world.openAtNotes();
    const double rootOffset = world.offset();
    world.primary()->showApplicationWindowsDidRequest();
    ASSERT_TRUE(world.inNotes());
    world.primary()->scrollDidMove(200);

    world.desktop->terminate(world.notes);
    world.settle(1);
    ASSERT_NE(world.controller->session(), nullptr) << "the overlay stays open";
    EXPECT_TRUE(world.controller->session()->scope().isRoot());
    const std::vector<std::string> titles = world.rowTitles();
    EXPECT_EQ(titles.size(), 12u);
    EXPECT_EQ(std::count(titles.begin(), titles.end(), "Notes"), 0);
    // What was highlighted is gone; a release switches to the row highlighted
    // now, so the root list comes back where the user left it only as far as
    // that row stays in sight.
    EXPECT_TRUE(selectedRowIsInView(world)) << "offset " << world.offset() << ", left at "
                                            << rootOffset;
    EXPECT_EQ(world.shownOffset(), world.offset());
    const std::optional<std::string> highlighted = world.selectedTitle();
    ASSERT_TRUE(highlighted);
    EXPECT_TRUE(world.controller->modifierReleaseCanCommit());
    world.controller->commitSelection();
    world.run();
    EXPECT_FALSE(world.controller->hasSession());
    EXPECT_EQ(world.focusedTitle(), highlighted);
}

TEST(SwitcherPanelControllerScope, QuittingTheApplicationOfAScopedSearchSearchesEverywhere) {
    ScopeWorld world;
    world.openAtNotes();
    world.primary()->showApplicationWindowsDidRequest();
    ASSERT_TRUE(world.inNotes());
    world.primary()->searchDidRequest();
    world.primary()->searchDidChange("window");
    world.run();
    ASSERT_TRUE(world.controller->session()->searchDomainPath().has_value());
    const std::int64_t searchesBefore = Api::applicationSearchGeneration(*world.controller);

    world.desktop->terminate(world.notes);
    world.settle(1);
    ASSERT_NE(world.controller->session(), nullptr);
    EXPECT_FALSE(world.controller->session()->searchDomainPath().has_value());
    EXPECT_EQ(world.controller->session()->searchQuery(), "window");
    // Every application's window matches now.
    EXPECT_EQ(world.rowTitles().size(), 12u);
    ASSERT_FALSE(world.announcer->announcements().empty());
    EXPECT_EQ(world.announcer->announcements().back().text,
              localizedString("search_scope_removed_announcement"));
    EXPECT_GT(Api::applicationSearchGeneration(*world.controller), searchesBefore)
        << "the installed applications are searched again";
    EXPECT_GE(world.offset(), 0);
    EXPECT_EQ(world.shownOffset(), world.offset());
}

}  // namespace
}  // namespace vorsett
