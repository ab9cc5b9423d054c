#include <gtest/gtest.h>

#include "inventory/WindowTrackerRefreshProgress.h"
#include "platform/Log.h"
#include "support/TrackerWorld.h"

namespace vorsett {
namespace {

using Api = WindowTrackerTestApi;

using test::addApp;
using test::titled;
using test::TrackerWorld;

WindowSpec window(std::string title, Rect frame = Rect{100, 100, 800, 600}) {
    WindowSpec spec;
    spec.title = std::move(title);
    spec.frame = frame;
    return spec;
}

TEST(WindowTrackerRefresh, FirstRefreshPublishesEveryWindowWithItsState) {
    TrackerWorld world;
    SimulatedDesktop& desktop = *world.desktop;
    ProcessIdentifier notes = addApp(desktop, "Notes");
    WindowNumber front = desktop.addWindow(notes, window("Shopping list", Rect{0, 0, 500, 400}));
    WindowSpec minimized = window("Old note", Rect{50, 50, 500, 400});
    minimized.minimized = true;
    desktop.addWindow(notes, minimized);
    ProcessIdentifier mail = addApp(desktop, "Mail");
    desktop.hide(mail);
    desktop.addWindow(mail, window("Inbox", Rect{200, 100, 900, 700}));
    ProcessIdentifier editor = addApp(desktop, "Editor");
    WindowSpec full = window("main.cpp", Rect{0, 0, 1440, 900});
    full.fullScreen = true;
    desktop.addWindow(editor, full);
    WindowSpec elsewhere = window("notes.md", Rect{300, 200, 700, 500});
    elsewhere.space = 2;
    desktop.addWindow(editor, elsewhere);
    ProcessIdentifier viewer = addApp(desktop, "Viewer");
    WindowSpec strip = window("Photo", Rect{400, 300, 800, 600});
    strip.stageManagerThumbnail = true;
    desktop.addWindow(viewer, strip);
    ProcessIdentifier game = addApp(desktop, "Game");
    WindowNumber blocked = desktop.addWindow(game, window("Level 1", Rect{10, 10, 640, 480}));
    desktop.addWindow(game, window("Scores", Rect{700, 10, 400, 300}));
    desktop.blockWithScreenTime(blocked);
    desktop.focus(front);

    LogCapture capture;
    world.start();
    world.settle(5);

    struct Expected {
        const char* title;
        WindowState state;
    };
    const Expected expected[] = {
        {"Shopping list", WindowState{}},        {"Old note", WindowState::minimized()},
        {"Inbox", WindowState::hidden()},        {"main.cpp", WindowState::fullscreen()},
        {"notes.md", WindowState::otherSpace()}, {"Photo", WindowState::stageManager()},
        {"Scores", WindowState::screenTime()},
    };
    for (const Expected& entry : expected) {
        std::optional<WindowModel> model = world.windowTitled(entry.title);
        ASSERT_TRUE(model.has_value()) << entry.title;
        EXPECT_EQ(model->state, entry.state)
            << entry.title << " state " << int(model->state.rawValue);
    }
    // The window under the Screen Time overlay is no target of its own; its block is logged
    // once, however many refreshes see it.
    EXPECT_FALSE(world.has("Level 1"));
    std::vector<std::string> lines = capture.messages("WindowTracker");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Screen Time block detected, windows 1"), 1);
    ASSERT_EQ(world.windows().size(), std::size(expected));
    // The focused window of the frontmost application leads.
    EXPECT_EQ(world.windows().front().title, "Shopping list");
    EXPECT_GE(world.windowsDidChangeCount, 1);
}

TEST(WindowTrackerRefresh, SlowApplicationSpreadsARefreshOverSlicesPublishingAfterEach) {
    TrackerWorld world;
    ProcessIdentifier slow = addApp(*world.desktop, "Slow");
    for (int i = 0; i < 12; ++i) {
        world.desktop->addWindow(slow, titled("Document " + std::to_string(i), 10.0 * i));
    }
    ProcessIdentifier quick = addApp(*world.desktop, "Quick");
    world.desktop->addWindow(quick, titled("Quick window"));
    world.desktop->setLatency(slow, 0.004);
    world.start();
    world.settle(5);
    ASSERT_EQ(world.windows().size(), 13u);

    // Take the counters, then ask for a full refresh of everything.
    world.onQueue([](WindowTracker& tracker) { tracker.takeQueueWorkStatistics([](auto) {}); });
    world.runtime->runUntilIdle();
    int publishedBefore = world.windowsDidChangeCount;
    world.tracker->invalidateInventory();
    world.runtime->runUntilIdle();
    int64_t slices = 0;
    bool sawPartialInventory = false;
    for (int step = 0; step < 200 && (slices == 0 || world.isRefreshing()); ++step) {
        world.runtime->advance(0.005);
        world.onQueue([&](WindowTracker& tracker) {
            slices = Api::queueWorkStatistics(tracker).refreshSliceCount;
        });
        // Between slices the queue is free and the store holds the last publication.
        if (world.isRefreshing() && world.windows().size() == 13u) {
            sawPartialInventory = true;
        }
    }
    EXPECT_FALSE(world.isRefreshing());
    EXPECT_GE(slices, 3);
    // One publication after every slice: partial ones while unfinished, then the final one.
    EXPECT_EQ(world.windowsDidChangeCount - publishedBefore, slices);
    EXPECT_TRUE(sawPartialInventory);
    EXPECT_EQ(world.windows().size(), 13u);
}

TEST(WindowTrackerRefresh, ClosedWindowDisappearsOnlyAfterAFreshQueryConfirmsIt) {
    TrackerWorld world;
    ProcessIdentifier app = addApp(*world.desktop, "Notes");
    world.desktop->addWindow(app, titled("Keep", 0));
    WindowNumber closing = world.desktop->addWindow(app, titled("Close me", 300));
    // An application that does not report destroyed windows: only the refresh finds out.
    world.desktop->setNotificationUnsupported(app, "AXUIElementDestroyed");
    world.start();
    ASSERT_TRUE(world.has("Close me"));

    world.desktop->closeWindow(closing);
    // Activation makes the tracker query the application again: the first miss only marks
    // the window provisional and plans a verification half a second later.
    world.desktop->activate(app);
    world.runtime->runUntilIdle();
    world.runtime->advance(0.3);
    EXPECT_TRUE(world.has("Close me"));
    world.onQueue([&](WindowTracker& tracker) {
        EXPECT_EQ(Api::removalVerificationTimes(tracker).count(app), 1u);
    });
    world.runtime->advance(1.0);
    EXPECT_FALSE(world.has("Close me"));
    EXPECT_TRUE(world.has("Keep"));
    world.onQueue([&](WindowTracker& tracker) {
        EXPECT_TRUE(Api::removalVerificationTimes(tracker).empty());
    });
}

TEST(WindowTrackerRefresh, NewWindowAppearsAfterItsCreationNotification) {
    TrackerWorld world;
    ProcessIdentifier app = addApp(*world.desktop, "Notes");
    world.desktop->addWindow(app, titled("First", 0));
    world.start();
    world.settle(2);
    ASSERT_EQ(world.titles(), std::vector<std::string>{"First"});

    world.desktop->openWindow(app, titled("Second", 300));
    world.runtime->runUntilIdle();
    world.runtime->advance(0.1);
    EXPECT_FALSE(world.has("Second"));  // the refresh follows 0.2 s after the notification
    world.runtime->advance(0.2);
    EXPECT_TRUE(world.has("Second"));
}

TEST(WindowTrackerRefresh, NativeWindowTabsAreOneTabbedWindowNotSeparateWindows) {
    TrackerWorld world;
    ProcessIdentifier app = addApp(*world.desktop, "Browser");
    WindowNumber host = world.desktop->addWindow(app, titled("Alpha", 0));
    std::vector<WindowNumber> tabs =
        world.desktop->makeNativeTabs(host, {"Alpha", "Beta", "Gamma"}, 1);
    ASSERT_EQ(tabs.size(), 3u);
    for (bool nested : {false, true}) {
        SCOPED_TRACE(nested ? "nested" : "separate");
        TrackerWorld::Presentation presentation =
            nested ? TrackerWorld::Presentation::nested : TrackerWorld::Presentation::separate;
        world.settings.tabPresentation = [presentation](const std::string&) {
            return presentation;
        };
        world.tracker.reset();
        world.store = std::make_shared<MRUStore>();
        world.start();

        std::vector<WindowModel> models = world.windows();
        std::vector<std::string> titles;
        for (const WindowModel& model : models) {
            titles.push_back(model.title);
        }
        std::vector<std::string> expected = {"Alpha", "Beta", "Gamma"};
        size_t tabModels = 0;
        for (const WindowModel& model : models) {
            if (model.containerIdentity) {
                ++tabModels;
                EXPECT_EQ(model.containerIdentity->windowIdentifier, tabs[1]);
                EXPECT_EQ(model.destinationKind,
                          nested ? WindowDestinationKind::nestedTab
                                 : WindowDestinationKind::windowLevelDestination);
                EXPECT_EQ(model.isFrontTab, model.title == "Beta");
            }
        }
        EXPECT_EQ(tabModels, 3u);
        // Nested tabs keep their window as a record of its own; tabs listed like windows
        // stand for it. Either way no tab's list entry becomes a window of its own.
        EXPECT_EQ(models.size(), nested ? 4u : 3u) << ::testing::PrintToString(titles);
    }
}

TEST(WindowTrackerRefresh, FocusingAWindowMovesItToTheFrontOfTheRecencyOrder) {
    TrackerWorld world;
    ApplicationSpec notesSpec;
    notesSpec.name = "Notes";
    notesSpec.bundleIdentifier = "com.example.Notes";
    ProcessIdentifier notes = world.desktop->addApplication(notesSpec);
    ApplicationSpec mailSpec;
    mailSpec.name = "Mail";
    mailSpec.bundleIdentifier = "com.example.Mail";
    ProcessIdentifier mail = world.desktop->addApplication(mailSpec);
    WindowSpec spec;
    spec.title = "Note";
    WindowNumber note = world.desktop->addWindow(notes, spec);
    spec.title = "Inbox";
    spec.frame = Rect{300, 50, 700, 500};
    WindowNumber inbox = world.desktop->addWindow(mail, spec);
    spec.title = "Draft";
    spec.frame = Rect{350, 80, 500, 400};
    world.desktop->addWindow(mail, spec);
    world.desktop->focus(note);
    world.start();
    ASSERT_EQ(world.titles().front(), "Note");

    world.desktop->focus(inbox);
    world.runtime->runUntilIdle();
    world.settle(1);
    EXPECT_EQ(world.titles().front(), "Inbox");
    EXPECT_EQ(world.titles().size(), 3u);
    world.desktop->focus(note);
    world.runtime->runUntilIdle();
    world.settle(1);
    EXPECT_EQ(world.titles(), (std::vector<std::string>{"Note", "Inbox", "Draft"}));
}

TEST(WindowTrackerRefresh, ForgettingAProcessKeepsEveryCursorOnItsNextItem) {
    struct Case {
        const char* name;
        size_t cursor;  // stage-1 and stage-3 cursor before
        ProcessIdentifier forgotten;
        size_t expectedCursor;
        bool pendingKept;
    };
    const Case cases[] = {
        {"before the cursor", 1, 10, 0, true},
        {"at the cursor", 1, 20, 1, false},
        {"after the cursor", 1, 30, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowTracker::RefreshProgress progress;
        progress.processIdentifiers = {10, 20, 30};
        progress.processIdentifierSet = {10, 20, 30};
        progress.nextAccessibilityProcessIndex = c.cursor;
        progress.pendingAccessibilityIndex.emplace();
        progress.nextSupplementalProcessIndex = c.cursor;
        progress.nextSupplementalWindowIndex = 2;
        for (ProcessIdentifier pid : {10, 20, 10, 30}) {
            GraphicsWindow window;
            window.processIdentifier = pid;
            window.identifier = static_cast<uint32_t>(pid + progress.graphicsWindows.size());
            progress.graphicsWindows.push_back(window);
        }
        progress.nextGraphicsWindowIndex = 3;  // the windows of 10, 20 and 10 are done
        WindowModel model;
        model.identity = WindowIdentity{c.forgotten, 1, std::nullopt};
        progress.models.push_back(model);
        progress.previousSnapshot.push_back(model);
        progress.previousModels.emplace(model.identity, model);

        progress.forgetProcess(c.forgotten);

        EXPECT_EQ(progress.nextAccessibilityProcessIndex, c.expectedCursor);
        EXPECT_EQ(progress.nextSupplementalProcessIndex, c.expectedCursor);
        EXPECT_EQ(progress.pendingAccessibilityIndex.has_value(), c.pendingKept);
        EXPECT_EQ(progress.nextSupplementalWindowIndex, c.pendingKept ? 2u : 0u);
        EXPECT_EQ(progress.processIdentifiers.size(), 2u);
        EXPECT_EQ(progress.processIdentifierSet.count(c.forgotten), 0u);
        // The graphics cursor still points at the first window not yet handled.
        ASSERT_LT(progress.nextGraphicsWindowIndex, progress.graphicsWindows.size() + 1);
        if (c.forgotten != 30) {
            EXPECT_EQ(progress.graphicsWindows[progress.nextGraphicsWindowIndex].processIdentifier,
                      30);
        } else {
            EXPECT_EQ(progress.nextGraphicsWindowIndex, 3u);
        }
        EXPECT_TRUE(progress.models.empty());
        EXPECT_TRUE(progress.previousSnapshot.empty());
        EXPECT_TRUE(progress.previousModels.empty());
    }
}

TEST(WindowTrackerRefresh, ApplicationQuittingDuringARefreshLeavesTheOthersPublished) {
    TrackerWorld world;
    ApplicationSpec slowSpec;
    slowSpec.name = "Slow";
    slowSpec.bundleIdentifier = "com.example.Slow";
    ProcessIdentifier slow = world.desktop->addApplication(slowSpec);
    for (int i = 0; i < 20; ++i) {
        WindowSpec spec;
        spec.title = "Page " + std::to_string(i);
        spec.frame = Rect{10.0 * i, 0, 500, 400};
        world.desktop->addWindow(slow, spec);
    }
    ApplicationSpec otherSpec;
    otherSpec.name = "Other";
    otherSpec.bundleIdentifier = "com.example.Other";
    ProcessIdentifier other = world.desktop->addApplication(otherSpec);
    WindowSpec spec;
    spec.title = "Stays";
    world.desktop->addWindow(other, spec);
    world.desktop->setLatency(slow, 0.004);
    world.make();
    world.tracker->startTracking();
    world.runtime->runUntilIdle();
    world.runtime->advance(0.21);
    ASSERT_TRUE(world.isRefreshing());

    world.desktop->terminate(slow);
    world.settle(3);
    EXPECT_EQ(world.titles(), std::vector<std::string>{"Stays"});
}

// A refresh read the window, or carries it over, before it closed; while another
// application's slow answers stretch that refresh over many slices, none of its
// publications may list the closed window again.
TEST(WindowTrackerRefresh, WindowClosedWhileAnotherApplicationAnswersSlowlyIsGoneAtOnce) {
    TrackerWorld world;
    ProcessIdentifier slow = addApp(*world.desktop, "Slow");
    for (int i = 0; i < 12; ++i) {
        world.desktop->addWindow(slow, titled("Document " + std::to_string(i), 10.0 * i));
    }
    ProcessIdentifier mail = addApp(*world.desktop, "Mail");
    world.desktop->addWindow(mail, titled("Inbox"));
    WindowNumber draft = world.desktop->addWindow(mail, titled("Draft", 300));
    world.start();
    world.settle(5);
    ASSERT_TRUE(world.has("Draft"));
    world.desktop->setLatency(slow, 0.004);

    world.tracker->invalidateInventory();
    world.runtime->runUntilIdle();
    world.runtime->advance(0.02);
    ASSERT_TRUE(world.isRefreshing());
    world.desktop->closeWindow(draft);
    world.runtime->runUntilIdle();
    int slicesSeen = 0;
    while (world.isRefreshing() && slicesSeen < 1000) {
        EXPECT_FALSE(world.has("Draft")) << "still listed " << slicesSeen * 0.01 << " s later";
        world.runtime->advance(0.01);
        slicesSeen += 1;
    }
    EXPECT_GT(slicesSeen, 2);
    world.settle(5);
    EXPECT_FALSE(world.has("Draft"));
    EXPECT_TRUE(world.has("Inbox"));
}

TEST(WindowTrackerRefresh, HidingAnApplicationMarksItsWindowsAtTheNextRefresh) {
    test::TrackerWorld world;
    ApplicationSpec spec;
    spec.name = "Notes";
    spec.bundleIdentifier = "com.example.Notes";
    ProcessIdentifier app = world.desktop->addApplication(spec);
    WindowSpec window;
    window.title = "Note";
    world.desktop->addWindow(app, window);
    world.start();
    ASSERT_EQ(world.windowTitled("Note")->state, WindowState{});

    world.desktop->hide(app);
    world.runtime->runUntilIdle();
    world.settle(1);
    EXPECT_EQ(world.windowTitled("Note")->state, WindowState::hidden());
    world.desktop->unhide(app);
    world.runtime->runUntilIdle();
    world.settle(1);
    EXPECT_EQ(world.windowTitled("Note")->state, WindowState{});
}

}  // namespace
}  // namespace vorsett
