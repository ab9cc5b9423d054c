#include <gtest/gtest.h>

#include "platform/WindowServer.h"
#include "support/TrackerWorld.h"

namespace vorsett {
namespace {

using Api = WindowTrackerTestApi;

using test::addApp;
using test::titled;
using test::TrackerWorld;

// Delivers what the desktop posted and runs the tracker's reaction, without letting the
// refresh that follows a notification run.
void deliver(TrackerWorld& world) {
    world.runtime->runUntilIdle();
}

TEST(WindowTrackerFocus, FocusChangeInsideTheFrontApplicationPromotesAtOnce) {
    TrackerWorld world;
    ProcessIdentifier notes = addApp(*world.desktop, "Notes");
    WindowNumber first = world.desktop->addWindow(notes, titled("First"));
    WindowNumber second = world.desktop->addWindow(notes, titled("Second", 300));
    world.desktop->focus(first);
    world.start();
    world.settle(1);
    ASSERT_EQ(world.titles(), (std::vector<std::string>{"First", "Second"}));

    world.desktop->focus(second);
    deliver(world);
    EXPECT_EQ(world.titles(), (std::vector<std::string>{"Second", "First"}));
    // Every notification also asks for a refresh a little later.
    world.onQueue([&](WindowTracker& tracker) {
        ASSERT_TRUE(Api::scheduledDeadline(tracker).has_value());
        EXPECT_NEAR(*Api::scheduledDeadline(tracker) - world.runtime->uptime(), 0.2, 1e-9);
    });
}

TEST(WindowTrackerFocus, FocusReportOfABackgroundApplicationChangesNoRecency) {
    TrackerWorld world;
    ProcessIdentifier notes = addApp(*world.desktop, "Notes");
    WindowNumber note = world.desktop->addWindow(notes, titled("Note"));
    ProcessIdentifier mail = addApp(*world.desktop, "Mail");
    world.desktop->addWindow(mail, titled("Inbox", 300));
    world.desktop->focus(note);
    world.start();
    world.settle(1);
    std::vector<std::string> before = world.titles();
    ASSERT_EQ(before.front(), "Note");

    world.desktop->postAccessibilityNotification(world.desktop->applicationElement(mail),
                                                 "AXFocusedWindowChanged");
    deliver(world);
    EXPECT_EQ(world.titles(), before);
    world.onQueue([&](WindowTracker& tracker) {
        ASSERT_TRUE(Api::scheduledDeadline(tracker).has_value());
        EXPECT_NEAR(*Api::scheduledDeadline(tracker) - world.runtime->uptime(), 0.2, 1e-9);
    });
}

TEST(WindowTrackerFocus, FocusedSheetIsReportedAsItsWindow) {
    TrackerWorld world;
    ProcessIdentifier editor = addApp(*world.desktop, "Editor");
    WindowNumber document = world.desktop->addWindow(editor, titled("Report"));
    WindowNumber other = world.desktop->addWindow(editor, titled("Draft", 300));
    world.desktop->focus(other);
    world.start();
    world.settle(1);
    ASSERT_EQ(world.titles().front(), "Draft");

    world.desktop->addSheet(document, "Save changes?");
    world.desktop->focus(document);
    deliver(world);
    EXPECT_EQ(world.titles().front(), "Report");
    world.settle(1);
    EXPECT_FALSE(world.has("Save changes?"));

    // The sheet's window is known as a sheet: a switch snapshot does not add it either.
    world.tracker->requestSwitchSnapshot([] {});
    deliver(world);
    EXPECT_FALSE(world.has("Save changes?"));
    EXPECT_EQ(world.titles().front(), "Report");
}

TEST(WindowTrackerFocus, SelectedNativeTabIsTheFocusedTarget) {
    TrackerWorld world;
    ProcessIdentifier finder = addApp(*world.desktop, "Finder", "com.apple.finder");
    WindowNumber window = world.desktop->addWindow(finder, titled("Documents"));
    std::vector<WindowNumber> tabs =
        world.desktop->makeNativeTabs(window, {"Documents", "Downloads", "Music"});
    ProcessIdentifier notes = addApp(*world.desktop, "Notes");
    WindowNumber note = world.desktop->addWindow(notes, titled("Note", 300));
    world.desktop->focus(window);
    world.desktop->focus(note);
    world.start();
    world.settle(1);
    ASSERT_EQ(world.titles().front(), "Note");
    ASSERT_TRUE(world.has("Music"));

    world.desktop->focus(tabs[2]);
    deliver(world);
    EXPECT_EQ(world.titles().front(), "Music");
    world.desktop->selectTab(tabs[2], 1);
    deliver(world);
    EXPECT_EQ(world.titles().front(), "Downloads");
}

TEST(WindowTrackerFocus, DestroyedWindowLeavesTheStoreBeforeTheNextRefresh) {
    TrackerWorld world;
    ProcessIdentifier notes = addApp(*world.desktop, "Notes");
    world.desktop->addWindow(notes, titled("Keep"));
    WindowNumber closing = world.desktop->addWindow(notes, titled("Close me", 300));
    world.start();
    world.settle(1);
    ASSERT_TRUE(world.has("Close me"));
    int published = world.windowsDidChangeCount;

    world.desktop->closeWindow(closing);
    deliver(world);
    EXPECT_FALSE(world.has("Close me"));
    EXPECT_TRUE(world.has("Keep"));
    EXPECT_GT(world.windowsDidChangeCount, published);
    // The refresh that follows does not bring it back.
    world.settle(2);
    EXPECT_FALSE(world.has("Close me"));
}

TEST(WindowTrackerFocus, WhileAnActivationIsPendingOnlyItsWindowIsPromoted) {
    TrackerWorld world;
    ProcessIdentifier notes = addApp(*world.desktop, "Notes");
    WindowNumber a = world.desktop->addWindow(notes, titled("A"));
    WindowNumber b = world.desktop->addWindow(notes, titled("B", 200));
    WindowNumber c = world.desktop->addWindow(notes, titled("C", 300));
    world.desktop->focus(c);
    world.desktop->focus(b);
    world.desktop->focus(a);
    world.start();
    world.settle(1);
    ASSERT_EQ(world.titles(), (std::vector<std::string>{"A", "B", "C"}));

    // The switcher activates C; the system still reports B's focus from before.
    WindowIdentity target = world.windowTitled("C")->identity;
    world.store->beginWindowActivation(target);
    ASSERT_EQ(world.titles().front(), "C");
    world.desktop->focus(b);
    deliver(world);
    EXPECT_EQ(world.titles(), (std::vector<std::string>{"C", "A", "B"}));
    world.desktop->focus(c);
    deliver(world);
    EXPECT_EQ(world.titles().front(), "C");

    // B takes the focus while the switch is still pending and keeps it: when the switch
    // ends, the tracker looks again, as the switcher asks it, and B counts.
    world.desktop->focus(b);
    deliver(world);
    EXPECT_EQ(world.titles().front(), "C");
    world.store->endWindowActivation(target);
    world.tracker->noteCurrentFocus();
    deliver(world);
    EXPECT_EQ(world.titles().front(), "B");
}

TEST(WindowTrackerFocus, UnreadableFocusFallsBackToTheFrontmostNormalWindow) {
    TrackerWorld world;
    ProcessIdentifier notes = addApp(*world.desktop, "Notes");
    WindowNumber shown = world.desktop->addWindow(notes, titled("Shown"));
    WindowNumber broken = world.desktop->addWindow(notes, titled("Broken", 200));
    WindowNumber faded = world.desktop->addWindow(notes, titled("Faded", 300));
    world.desktop->focus(shown);
    world.desktop->focus(broken);
    world.desktop->focus(faded);
    // In the window list, the front window is fully transparent and the next one has bounds
    // that do not make a rectangle: neither is a normal window.
    WindowTracker::Environment environment;
    WindowTracker::InventorySource source = WindowTracker::InventorySource::standard();
    source.windowList = [read = source.windowList, broken, faded] {
        std::optional<std::vector<PropertyDictionary>> list = read();
        if (!list) {
            return list;
        }
        for (PropertyDictionary& entry : *list) {
            std::optional<int64_t> number = entry.integer(WindowInfoKey::number);
            if (number == std::optional<int64_t>(faded)) {
                entry.set(WindowInfoKey::alpha, 0.0);
            } else if (number == std::optional<int64_t>(broken)) {
                entry.set(WindowInfoKey::bounds, std::string("wide"));
            }
        }
        return list;
    };
    environment.inventorySource = source;
    world.make(environment);
    world.start();
    world.settle(1);
    ASSERT_EQ(world.titles().front(), "Faded");

    world.desktop->failAttribute(world.desktop->applicationElement(notes), "AXFocusedWindow",
                                 AXError::cannotComplete);
    world.desktop->postAccessibilityNotification(world.desktop->applicationElement(notes),
                                                 "AXFocusedWindowChanged");
    deliver(world);
    EXPECT_EQ(world.titles().front(), "Shown");
}

}  // namespace
}  // namespace vorsett
