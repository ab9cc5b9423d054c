#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/Log.h"
#include "platform/sim/SimulatedNotificationCenter.h"
#include "support/TrackerWorld.h"

namespace vorsett {
namespace {

using Api = WindowTrackerTestApi;

using test::TrackerWorld;

// A started tracker over an empty desktop, idle after its first refresh.
struct IdleTracker : TrackerWorld {
    IdleTracker() { start(); }

    int64_t slices() {
        int64_t count = 0;
        onQueue([&](WindowTracker& tracker) {
            count = Api::queueWorkStatistics(tracker).refreshSliceCount;
        });
        return count;
    }
};

TEST(WindowTrackerScheduling, OneDeadlineThatIsNeverMovedLater) {
    for (bool earlierSecond : {true, false}) {
        SCOPED_TRACE(earlierSecond ? "5 s then 0.2 s" : "0.2 s then 5 s");
        IdleTracker world;
        world.settle(61);
        double now = world.runtime->uptime();
        std::optional<double> deadline;
        uint64_t generationBefore = 0;
        uint64_t generationAfter = 0;
        world.onQueue([&](WindowTracker& tracker) {
            generationBefore = Api::scheduledRefreshGeneration(tracker);
            Api::scheduleRefresh(tracker, false, earlierSecond ? 5 : 0.2);
            Api::scheduleRefresh(tracker, false, earlierSecond ? 0.2 : 5);
            // A second request with the same deadline is absorbed too.
            Api::scheduleRefresh(tracker, false, 0.2);
            deadline = Api::scheduledDeadline(tracker);
            generationAfter = Api::scheduledRefreshGeneration(tracker);
        });
        ASSERT_TRUE(deadline.has_value());
        EXPECT_NEAR(*deadline, now + 0.2, 1e-9);
        // Only a strictly earlier request arms a new timer (and silences the older one
        // through the generation).
        EXPECT_EQ(generationAfter - generationBefore, earlierSecond ? 2u : 1u);

        int64_t before = world.slices();
        world.runtime->advance(0.1);
        EXPECT_EQ(world.slices(), before);
        world.runtime->advance(0.15);
        // Exactly one slice ran, although three requests and two or three timers were made.
        EXPECT_EQ(world.slices(), before + 1);
        world.runtime->advance(5);
        EXPECT_EQ(world.slices(), before + 1);
    }
}

// A timer silenced by an earlier request is cancelled, not left to wake the queue at its own
// deadline: once the earlier refresh is done, a resting tracker leaves nothing waiting.
TEST(WindowTrackerScheduling, TimerSupersededByAnEarlierRequestLeavesNothingWaiting) {
    IdleTracker world;
    ASSERT_FALSE(world.runtime->nextDeadline().has_value());
    world.onQueue([](WindowTracker& tracker) {
        Api::scheduleRefresh(tracker, false, 30);
        Api::scheduleRefresh(tracker, false, 0.2);
    });
    int64_t before = world.slices();
    world.runtime->advance(0.25);
    EXPECT_EQ(world.slices(), before + 1);
    EXPECT_FALSE(world.runtime->nextDeadline().has_value());

    // Stopping cancels the armed timer too.
    world.onQueue([](WindowTracker& tracker) { Api::scheduleRefresh(tracker, false, 30); });
    ASSERT_TRUE(world.runtime->nextDeadline().has_value());
    world.tracker->stopTracking();
    world.runtime->runUntilIdle();
    EXPECT_FALSE(world.runtime->nextDeadline().has_value());
}

TEST(WindowTrackerScheduling, NegativeDelayFiresAtOnce) {
    IdleTracker world;
    int64_t before = world.slices();
    world.onQueue([](WindowTracker& tracker) { Api::scheduleRefresh(tracker, false, -3); });
    world.runtime->runUntilIdle();
    EXPECT_EQ(world.slices(), before + 1);
}

TEST(WindowTrackerScheduling, RequestDuringARefreshAsksForAFollowUpRefresh) {
    TrackerWorld world;
    ApplicationSpec spec;
    spec.name = "Slow";
    spec.bundleIdentifier = "com.example.Slow";
    ProcessIdentifier app = world.desktop->addApplication(spec);
    for (int i = 0; i < 20; ++i) {
        WindowSpec window;
        window.title = "W" + std::to_string(i);
        world.desktop->addWindow(app, window);
    }
    world.desktop->setLatency(app, 0.004);
    auto listReads = std::make_shared<int>(0);
    WindowTracker::Environment environment;
    WindowTracker::InventorySource source = WindowTracker::InventorySource::standard();
    auto read = source.windowList;
    source.windowList = [read, listReads] {
        *listReads += 1;
        return read();
    };
    environment.inventorySource = source;
    world.make(environment);
    world.tracker->startTracking();
    world.runtime->runUntilIdle();
    world.runtime->advance(0.21);  // the first slice ran and left the refresh unfinished
    ASSERT_TRUE(world.isRefreshing());
    ASSERT_EQ(*listReads, 1);
    world.onQueue([](WindowTracker& tracker) {
        // Absorbed by the pending 0.01 s resumption, but remembered.
        Api::scheduleRefresh(tracker, true, 30);
        EXPECT_TRUE(Api::needsFollowUpRefresh(tracker));
    });
    world.runtime->advance(2);
    // The running refresh finished and a new one followed at once, not a minute later.
    EXPECT_FALSE(world.needsFollowUpRefresh());
    EXPECT_EQ(*listReads, 2);
    world.runtime->advance(30);
    EXPECT_EQ(*listReads, 2);
}

TEST(WindowTrackerScheduling, DesktopWithoutApplicationsArmsNoTimerUntilOneComesAndGoes) {
    IdleTracker world;
    auto armed = [&] { return world.read(Api::scheduledDeadline).has_value(); };
    world.onQueue([](WindowTracker& tracker) {
        EXPECT_FALSE(Api::nextRefreshDelay(tracker, {}).has_value());
    });
    EXPECT_FALSE(armed());
    int64_t before = world.slices();
    world.runtime->advance(600);
    EXPECT_EQ(world.slices(), before);

    // The launch is heard at once, and once the application has gone the tracker rests again.
    ApplicationSpec spec;
    spec.name = "Brief";
    spec.bundleIdentifier = "com.example.Brief";
    ProcessIdentifier app = world.desktop->launch(spec);
    world.desktop->openWindow(app, test::titled("Visit"));
    world.runtime->runUntilIdle();
    world.settle(1);
    EXPECT_TRUE(world.has("Visit"));
    world.desktop->terminate(app);
    world.runtime->runUntilIdle();
    world.settle(1);
    EXPECT_FALSE(world.has("Visit"));
    EXPECT_FALSE(armed());
    before = world.slices();
    world.runtime->advance(600);
    EXPECT_EQ(world.slices(), before);
}

// An application's windows whose titles change without a notice are looked at once a
// minute, from the window list: while it shows the desktop as the last refresh found it,
// the applications are not asked anything, and one look serves applications that were
// asked at different times.
TEST(WindowTrackerScheduling, MinuteLookAtAnUnchangedDesktopAsksNoApplication) {
    TrackerWorld world;
    ProcessIdentifier ledger = test::addApp(*world.desktop, "Ledger");
    for (int i = 0; i < 3; ++i) {
        world.desktop->addWindow(ledger, test::titled("Book " + std::to_string(i), 100.0 * i));
    }
    world.start();
    world.runtime->advance(3);
    ApplicationSpec spec;
    spec.name = "Later";
    spec.bundleIdentifier = "com.example.Later";
    ProcessIdentifier later = world.desktop->launch(spec);
    world.desktop->openWindow(later, test::titled("Notes", 500));
    world.runtime->runUntilIdle();
    world.settle(1);
    ASSERT_EQ(world.windows().size(), 4u);
    auto slices = [&] {
        return world.read([](WindowTracker& tracker) {
            return Api::queueWorkStatistics(tracker).refreshSliceCount;
        });
    };
    int64_t servedLedger = world.desktop->requestsServed(ledger);
    int64_t servedLater = world.desktop->requestsServed(later);
    int64_t before = slices();
    int changes = world.windowsDidChangeCount;

    world.runtime->advance(595);
    EXPECT_EQ(world.desktop->requestsServed(ledger), servedLedger);
    EXPECT_EQ(world.desktop->requestsServed(later), servedLater);
    EXPECT_EQ(world.windowsDidChangeCount, changes);
    // One look a minute, each a single slice, at the minute of the first application asked.
    EXPECT_EQ(slices(), before + 9);
    EXPECT_EQ(world.windows().size(), 4u);
}

// What the application tells nobody still reaches the list within a minute: a new title
// from an application that does not report renames, also when another application's notice
// had the tracker refresh in between, and a move by an application that does not report
// moves.
TEST(WindowTrackerScheduling, MinuteLookFindsChangesNoNotificationReported) {
    using Change = std::function<void(SimulatedDesktop&, WindowNumber quiet, WindowNumber loud)>;
    struct Case {
        const char* name;
        Change change;
        std::function<bool(const WindowModel&)> shows;
        bool refreshesBetween = false;
    };
    auto renamed = [](const WindowModel& m) { return m.title == "Renamed"; };
    const Case cases[] = {
        {"title",
         [](SimulatedDesktop& d, WindowNumber w, WindowNumber) { d.setTitle(w, "Renamed"); },
         renamed},
        {"title, then another application's notice",
         [](SimulatedDesktop& d, WindowNumber w, WindowNumber loud) {
             d.setTitle(w, "Renamed");
             d.moveWindow(loud, Point{500, 300});
         },
         renamed, true},
        {"move",
         [](SimulatedDesktop& d, WindowNumber w, WindowNumber) {
             d.moveWindow(w, Point{420, 240});
         },
         [](const WindowModel& m) {
             return m.frame.origin == Point{420, 240};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrackerWorld world;
        ProcessIdentifier quiet = test::addApp(*world.desktop, "Quiet");
        world.desktop->setNotificationUnsupported(quiet, "AXWindowMoved");
        world.desktop->setNotificationUnsupported(quiet, "AXTitleChanged");
        WindowNumber window = world.desktop->addWindow(quiet, test::titled("Draft"));
        ProcessIdentifier loud = test::addApp(*world.desktop, "Loud");
        WindowNumber other = world.desktop->addWindow(loud, test::titled("Other", 300));
        world.start();
        world.runtime->advance(30);
        int64_t served = world.desktop->requestsServed(loud);
        c.change(*world.desktop, window, other);
        world.runtime->runUntilIdle();
        world.settle(1);
        auto shown = [&] {
            std::vector<WindowModel> windows = world.windows();
            return std::any_of(windows.begin(), windows.end(), c.shows);
        };
        EXPECT_FALSE(shown()) << "a notification was heard after all";
        if (c.refreshesBetween) {
            EXPECT_GT(world.desktop->requestsServed(loud), served) << "no refresh in between";
        }
        world.runtime->advance(31);
        EXPECT_TRUE(shown());
    }
}

// A window in the background renamed by its application shows its new title after the
// refresh its notice asks for, not at the next minute's look. A window that goes on renaming
// itself (a terminal that puts each command in its title, ten times a second here) has its
// application read about once a second, the last title shown a second after it came.
TEST(WindowTrackerScheduling,
     RenamedBackgroundWindowIsListedWithItsNewTitleAtOnceAndAFloodOnceASecond) {
    TrackerWorld world;
    ProcessIdentifier terminal = test::addApp(*world.desktop, "Terminal");
    WindowNumber background = world.desktop->addWindow(terminal, test::titled("make"));
    WindowNumber front = world.desktop->addWindow(terminal, test::titled("vim", 300));
    world.desktop->focus(front);
    world.start();
    world.runtime->advance(20);
    ASSERT_TRUE(world.has("make"));
    auto slices = [&] {
        return world.read([](WindowTracker& tracker) {
            return Api::queueWorkStatistics(tracker).refreshSliceCount;
        });
    };

    int64_t before = slices();
    world.desktop->setTitle(background, "make: step 1");
    world.settle(0.5);
    EXPECT_TRUE(world.has("make: step 1")) << ::testing::PrintToString(world.titles());
    EXPECT_EQ(slices(), before + 1);

    world.runtime->advance(5);
    before = slices();
    for (int step = 2; step <= 31; ++step) {
        world.desktop->setTitle(background, "make: step " + std::to_string(step));
        world.runtime->advance(0.1);
    }
    EXPECT_LE(slices(), before + 4);
    world.settle(1.2);
    EXPECT_TRUE(world.has("make: step 31")) << ::testing::PrintToString(world.titles());
    EXPECT_TRUE(world.has("vim"));
    EXPECT_LE(slices(), before + 5);
}

TEST(WindowTrackerScheduling, StoppedTrackerRunsNoArmedTimerAndCanStartAgain) {
    IdleTracker world;
    world.onQueue([](WindowTracker& tracker) { Api::scheduleRefresh(tracker, false, 1); });
    int64_t before = world.slices();
    world.tracker->stopTracking();
    world.runtime->advance(120);
    EXPECT_EQ(world.slices(), before);
    EXPECT_FALSE(world.isTracking());
    world.tracker->startTracking();
    world.runtime->runUntilIdle();
    world.runtime->advance(0.25);
    EXPECT_EQ(world.slices(), before + 1);
}

TEST(WindowTrackerScheduling, DestroyedTrackerLeavesNoWorkThatReachesIt) {
    IdleTracker world;
    world.desktop->addWindow(world.desktop->addApplication(ApplicationSpec{}), WindowSpec{});
    world.tracker->invalidateInventory();
    world.tracker->forgetWindow(WindowIdentity{1, 2, std::nullopt});
    world.tracker->takeQueueWorkStatistics([](WindowTracker::QueueWorkStatistics) {
        ADD_FAILURE() << "completion after destruction";
    });
    std::weak_ptr<WindowTracker> weak = world.tracker;
    world.tracker.reset();
    EXPECT_TRUE(weak.expired());
    // Queued hops, armed timers and notifications find the tracker gone.
    world.desktop->sleepSystem();
    world.runtime->advance(120);
}

// ---- Sleep, lock and wake -----------------------------------------------------------------

struct SuspensionWorld : TrackerWorld {
    ProcessIdentifier app = 0;
    SuspensionWorld() {
        ApplicationSpec spec;
        spec.name = "Notes";
        spec.bundleIdentifier = "com.example.Notes";
        app = desktop->addApplication(spec);
        WindowSpec window;
        window.title = "Before";
        desktop->addWindow(app, window);
        start();
    }
    void openLater(const std::string& title) {
        WindowSpec window;
        window.title = title;
        window.frame = Rect{400, 300, 300, 200};
        desktop->openWindow(app, window);
        runtime->runUntilIdle();
    }
};

TEST(WindowTrackerSuspension, SleepKeepsTheInventoryAndWakeRebuildsIt) {
    SuspensionWorld world;
    LogCapture capture;
    world.desktop->sleepSystem();
    world.settle(1);
    EXPECT_TRUE(world.refreshesSuspended());
    world.openLater("While asleep");
    world.settle(90);
    // The switcher keeps offering what was published before.
    EXPECT_TRUE(world.has("Before"));
    EXPECT_FALSE(world.has("While asleep"));

    world.desktop->wakeSystem();
    world.runtime->runUntilIdle();
    EXPECT_FALSE(world.refreshesSuspended());
    ASSERT_TRUE(world.wakeRecoveryUntil().has_value());
    EXPECT_NEAR(*world.wakeRecoveryUntil(), world.runtime->uptime() + 2.0, 0.1);
    world.settle(0.1);
    EXPECT_TRUE(world.has("While asleep"));
    world.settle(3);
    EXPECT_FALSE(world.wakeRecoveryUntil().has_value());

    std::vector<std::string> lines = capture.messages("WindowTracker");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Refreshes suspended"), 2);  // two notices
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Refreshes resumed"), 1);
}

TEST(WindowTrackerSuspension, WakeRecoveryWindowDropsNoWindowForNotBeingSeen) {
    SuspensionWorld world;
    // An application that does not report destroyed windows: only the queries find out.
    world.desktop->setNotificationUnsupported(world.app, "AXUIElementDestroyed");
    world.openLater("Closed while asleep");
    world.settle(1);
    ASSERT_TRUE(world.has("Closed while asleep"));
    world.desktop->sleepSystem();
    world.runtime->runUntilIdle();
    world.desktop->closeWindow(*world.desktop->windowTitled("Closed while asleep"));
    world.runtime->advance(30);
    world.desktop->wakeSystem();
    world.runtime->runUntilIdle();
    world.runtime->advance(1.5);
    // Within the recovery window the fresh queries miss the window, but it is held.
    EXPECT_TRUE(world.has("Closed while asleep"));
    world.runtime->advance(3);
    EXPECT_FALSE(world.has("Closed while asleep"));
    EXPECT_TRUE(world.has("Before"));
}

TEST(WindowTrackerSuspension, RecentLockNotificationDecidesOverTheSession) {
    SuspensionWorld world;
    LogCapture capture;
    world.desktop->lockScreen();
    world.runtime->runUntilIdle();
    EXPECT_TRUE(world.refreshesSuspended());
    world.runtime->advance(2);
    world.desktop->sleepDisplays();
    world.desktop->wakeDisplays();
    world.runtime->runUntilIdle();
    // Locked two seconds ago: still suspended, and not announced again.
    EXPECT_TRUE(world.refreshesSuspended());
    EXPECT_FALSE(capture.contains("Refreshes suspended, inventory unavailable"));

    world.desktop->unlockScreen();
    world.runtime->runUntilIdle();
    EXPECT_FALSE(world.refreshesSuspended());
}

TEST(WindowTrackerSuspension, UnlockNotificationWinsOverALockedSessionDictionary) {
    SuspensionWorld world;
    bool sessionLocked = true;
    world.tracker.reset();
    WindowTracker::Environment environment;
    environment.sessionReportsScreenLocked = [&] { return sessionLocked; };
    world.make(environment);
    world.tracker->startTracking();
    world.runtime->runUntilIdle();
    world.desktop->lockScreen();
    world.runtime->runUntilIdle();
    world.desktop->unlockScreen();
    world.runtime->runUntilIdle();
    EXPECT_FALSE(world.refreshesSuspended());
    // Eleven seconds later the notification no longer counts; the session decides.
    world.desktop->sleepDisplays();
    world.runtime->advance(11);
    world.desktop->wakeDisplays();
    world.runtime->runUntilIdle();
    EXPECT_TRUE(world.refreshesSuspended());
    sessionLocked = false;
    world.desktop->startScreenSaver();  // any refresh request re-tests availability
    world.runtime->runUntilIdle();
    EXPECT_FALSE(world.refreshesSuspended());
}

TEST(WindowTrackerSuspension, WakeWithinARecoveryWindowOnlyRefreshes) {
    SuspensionWorld world;
    world.desktop->wakeDisplays();  // not suspended, no window: a full resumption
    world.runtime->runUntilIdle();
    std::optional<double> window = world.wakeRecoveryUntil();
    ASSERT_TRUE(window.has_value());
    uint64_t epoch = 0;
    world.onQueue([&](WindowTracker& tracker) { epoch = Api::cacheGenerations(tracker).epoch; });
    world.runtime->advance(0.5);
    world.desktop->wakeDisplays();
    world.runtime->runUntilIdle();
    EXPECT_EQ(world.wakeRecoveryUntil(), window);  // not renewed
    world.onQueue([&](WindowTracker& tracker) {
        EXPECT_EQ(Api::cacheGenerations(tracker).epoch, epoch);  // no reset
    });
}

TEST(WindowTrackerSuspension, ScreenSaverOnlyRefreshes) {
    SuspensionWorld world;
    world.desktop->startScreenSaver();
    world.runtime->runUntilIdle();
    EXPECT_FALSE(world.refreshesSuspended());
    world.onQueue([](WindowTracker& tracker) {
        ASSERT_TRUE(Api::scheduledDeadline(tracker).has_value());
        EXPECT_NEAR(*Api::scheduledDeadline(tracker) - runtime().uptime(), 0.2, 1e-9);
    });
}

}  // namespace
}  // namespace vorsett

namespace vorsett {
namespace {

std::size_t observersOf(NotificationCenter& center) {
    return dynamic_cast<SimulatedNotificationCenter&>(center).observerCount();
}

TEST(WindowTrackerLifecycle, StartingTwiceObservesOnceAndStoppingRemovesEveryObserver) {
    test::TrackerWorld world;
    Workspace& workspace = *world.desktop->workspace();
    std::size_t workspaceBefore = observersOf(workspace.workspaceNotificationCenter());
    std::size_t defaultBefore = observersOf(workspace.defaultNotificationCenter());
    std::size_t distributedBefore = observersOf(workspace.distributedNotificationCenter());
    world.make();
    world.tracker->stopTracking();  // never started: removes nothing and returns
    world.tracker->startTracking();
    world.tracker->startTracking();
    EXPECT_EQ(observersOf(workspace.workspaceNotificationCenter()) - workspaceBefore, 13u);
    EXPECT_EQ(observersOf(workspace.defaultNotificationCenter()) - defaultBefore, 1u);
    EXPECT_EQ(observersOf(workspace.distributedNotificationCenter()) - distributedBefore, 4u);
    world.runtime->runUntilIdle();
    EXPECT_TRUE(world.isTracking());

    world.tracker->stopTracking();
    EXPECT_EQ(observersOf(workspace.workspaceNotificationCenter()), workspaceBefore);
    EXPECT_EQ(observersOf(workspace.defaultNotificationCenter()), defaultBefore);
    EXPECT_EQ(observersOf(workspace.distributedNotificationCenter()), distributedBefore);
    EXPECT_FALSE(world.isTracking());

    // Destroying a started tracker removes its observers too.
    world.tracker->startTracking();
    world.tracker.reset();
    EXPECT_EQ(observersOf(workspace.workspaceNotificationCenter()), workspaceBefore);
}

}  // namespace
}  // namespace vorsett
