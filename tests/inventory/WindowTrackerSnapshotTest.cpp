#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/Log.h"
#include "support/TrackerWorld.h"

namespace vorsett {
namespace {

using test::addApp;
using test::titled;
using test::TrackerWorld;
using Statistics = WindowTracker::QueueWorkStatistics;

Statistics takeStatistics(TrackerWorld& world) {
    Statistics taken;
    taken.snapshotCount = -1;
    world.tracker->takeQueueWorkStatistics([&](Statistics value) { taken = value; });
    world.runtime->runUntilIdle();
    return taken;
}

TEST(WindowTrackerSnapshot, MergesVisibleWindowsAndFocusThenTellsTheMainQueueInOrder) {
    TrackerWorld world;
    ProcessIdentifier notes = addApp(*world.desktop, "Notes");
    world.desktop->addWindow(notes, titled("Note"));
    ProcessIdentifier mail = addApp(*world.desktop, "Mail");
    world.desktop->addWindow(mail, titled("Inbox", 200));
    WindowNumber draft = world.desktop->addWindow(mail, titled("Draft", 300));
    world.desktop->focus(draft);
    // Not tracking: nothing but the snapshot fills the store.
    world.make();
    std::vector<std::string> calls;
    world.tracker->snapshotTimingDidRecord = [&](double, double) { calls.push_back("timing"); };
    world.tracker->windowsDidChange = [&] { calls.push_back("windowsDidChange"); };

    world.tracker->requestSwitchSnapshot([&] { calls.push_back("completion"); });
    EXPECT_TRUE(calls.empty());  // it only enqueues
    world.runtime->runUntilIdle();

    EXPECT_EQ(calls, (std::vector<std::string>{"timing", "windowsDidChange", "completion"}));
    ASSERT_EQ(world.windows().size(), 3u);
    EXPECT_EQ(world.titles().front(), "Draft");
    EXPECT_TRUE(world.has("Note"));
    EXPECT_TRUE(world.has("Inbox"));

    // Without the two callbacks the completion still comes.
    world.tracker->snapshotTimingDidRecord = nullptr;
    world.tracker->windowsDidChange = nullptr;
    calls.clear();
    world.tracker->requestSwitchSnapshot([&] { calls.push_back("completion"); });
    world.runtime->runUntilIdle();
    EXPECT_EQ(calls, (std::vector<std::string>{"completion"}));
}

// Before the first whole reading the store holds windows in the order they were read; the
// snapshot replaces that order with the stacking on screen, so the window under the focused
// one comes second. Once a reading has listed every window, the store's recency stands.
TEST(WindowTrackerSnapshot, BeforeTheFirstWholeReadingTheStackingOnScreenGivesTheOrder) {
    TrackerWorld world;
    SimulatedDesktop& desktop = *world.desktop;
    ProcessIdentifier editor = addApp(desktop, "Editor");
    WindowNumber header = desktop.addWindow(editor, titled("util.h", 0));
    WindowNumber source = desktop.addWindow(editor, titled("main.cpp", 100));
    ProcessIdentifier mail = addApp(desktop, "Mail");
    WindowNumber inbox = desktop.addWindow(mail, titled("Inbox", 200));
    for (WindowNumber window : {header, inbox, source}) {
        desktop.focus(window);
    }
    world.make();
    // What a first reading that has come to the editor's windows so far publishes.
    std::vector<WindowModel> readSoFar;
    for (WindowNumber window : {source, header}) {
        WindowModel model;
        model.identity = WindowIdentity{editor, window, std::nullopt};
        model.title = window == source ? "main.cpp" : "util.h";
        model.frame = Rect{window == source ? 100.0 : 0.0, 100, 600, 400};
        readSoFar.push_back(model);
    }
    world.store->reconcileWindows(readSoFar, std::nullopt);

    world.tracker->requestSwitchSnapshot([] {});
    world.runtime->runUntilIdle();
    EXPECT_EQ(world.titles(), (std::vector<std::string>{"main.cpp", "Inbox", "util.h"}));

    world.start();
    ASSERT_TRUE(world.tracker->hasListedEveryWindow());
    world.store->noteFocusedWindow(WindowIdentity{editor, header, std::nullopt});
    world.tracker->requestSwitchSnapshot([] {});
    world.runtime->runUntilIdle();
    EXPECT_EQ(world.titles(), (std::vector<std::string>{"main.cpp", "util.h", "Inbox"}));
}

TEST(WindowTrackerSnapshot, AddsOnlyOrdinaryWindowsOfOtherRegularApplications) {
    TrackerWorld world;
    ProcessIdentifier notes = addApp(*world.desktop, "Notes");
    world.desktop->addWindow(notes, titled("Ordinary"));
    WindowSpec panel = titled("Floating panel", 200);
    panel.layer = 3;
    world.desktop->addWindow(notes, panel);
    WindowSpec flat = titled("No width", 300);
    flat.frame = Rect{300, 100, 0, 400};
    world.desktop->addWindow(notes, flat);
    WindowNumber sheetHost = world.desktop->addWindow(notes, titled("Has a sheet", 400));
    ProcessIdentifier helper =
        addApp(*world.desktop, "Helper", std::nullopt, ActivationPolicy::accessory);
    world.desktop->addWindow(helper, titled("Accessory window", 500));
    ProcessIdentifier own = addApp(*world.desktop, "Vorsett");
    world.desktop->addWindow(own, titled("Own window", 600));
    world.desktop->setOwnProcess(own);
    world.make();
    // A sheet met as a focused window is marked as one, so the snapshot leaves it out.
    world.desktop->addSheet(sheetHost, "Sheet");
    world.desktop->focus(sheetHost);

    world.tracker->requestSwitchSnapshot([] {});
    world.runtime->runUntilIdle();
    EXPECT_EQ(world.titles(), (std::vector<std::string>{"Has a sheet", "Ordinary"}));
}

TEST(WindowTrackerSnapshot, TimingIsLoggedRecordedAndCountedUntilTaken) {
    TrackerWorld world;
    WindowTracker::Environment environment;
    // The window reading takes 3.2 ms.
    environment.visibleWindowSnapshot = [&world] {
        world.runtime->sleep(0.0032);
        return std::vector<WindowModel>{};
    };
    world.make(environment);
    std::optional<std::pair<double, double>> recorded;
    world.tracker->snapshotTimingDidRecord = [&](double wait, double service) {
        recorded = {wait, service};
    };
    EXPECT_EQ(takeStatistics(world), Statistics{});

    // Work ahead of the request keeps it waiting 12.7 ms.
    LogCapture capture;
    world.tracker->queue()->async([&world] { world.runtime->sleep(0.0127); });
    world.tracker->requestSwitchSnapshot([] {});
    world.runtime->runUntilIdle();

    ASSERT_TRUE(recorded.has_value());
    EXPECT_NEAR(recorded->first, 0.0127, 1e-9);
    EXPECT_NEAR(recorded->second, 0.0032, 1e-9);
    EXPECT_TRUE(capture.contains("Switch snapshot refreshed in 3 ms after 12 ms in queue"));
    std::vector<std::string> intervals;
    for (const LogRecord& record : capture.records()) {
        if (record.kind == LogRecord::Kind::intervalBegin ||
            record.kind == LogRecord::Kind::intervalEnd) {
            intervals.push_back(
                (record.kind == LogRecord::Kind::intervalBegin ? "begin " : "end ") + record.name);
        }
    }
    EXPECT_EQ(intervals,
              (std::vector<std::string>{"begin SnapshotQueueWait", "end SnapshotQueueWait",
                                        "begin SnapshotPreparation", "end SnapshotPreparation"}));

    Statistics taken = takeStatistics(world);
    EXPECT_EQ(taken.snapshotCount, 1);
    EXPECT_EQ(taken.refreshSliceCount, 0);
    EXPECT_NEAR(taken.maximumSnapshotQueueWaitMilliseconds, 12.7, 1e-6);
    EXPECT_NEAR(taken.maximumSnapshotServiceMilliseconds, 3.2, 1e-6);
    // Taking resets: with no work in between the next reading is all zeros.
    EXPECT_EQ(takeStatistics(world), Statistics{});
}

TEST(WindowTrackerSnapshot, TrackerGoneBeforeTheServiceNeverCompletes) {
    TrackerWorld world;
    world.make();
    bool completed = false;
    world.tracker->requestSwitchSnapshot([&] { completed = true; });
    world.tracker = nullptr;
    world.runtime->runUntilIdle();
    EXPECT_FALSE(completed);

    world.make();
    std::weak_ptr<WindowTracker> weak = world.tracker;
    world.tracker->takeQueueWorkStatistics([&](Statistics) { completed = true; });
    world.tracker = nullptr;
    world.runtime->runUntilIdle();
    EXPECT_FALSE(completed);
    EXPECT_TRUE(weak.expired());
}

// Counts the reads a snapshot asks of the integrations.
struct CountingIntegrations : TrackerIntegrations {
    bool hasMenu = false;
    std::optional<double> safariFailedAt;
    int slackReads = 0;
    int safariReads = 0;

    void readSlackWorkspaces(const RunningApplication&, int retries, double timeout) override {
        EXPECT_EQ(retries, 1);
        EXPECT_DOUBLE_EQ(timeout, 0.005);
        slackReads += 1;
    }
    void readSafariProfileNames(const RunningApplication&) override { safariReads += 1; }
    bool hasSlackWorkspaceMenu(ProcessIdentifier) const override { return hasMenu; }
    std::optional<double> safariProfileNamesFailedAt(ProcessIdentifier) const override {
        return safariFailedAt;
    }
};

TEST(WindowTrackerSnapshot, FrontApplicationExtrasAreReadOnlyWhenMissingAndNotJustFailed) {
    struct Case {
        const char* label;
        bool hasMenu;
        std::optional<double> safariFailedSecondsAgo;
        int slackReads;
        int safariReads;
    };
    const Case cases[] = {
        {"nothing known", false, std::nullopt, 1, 1},
        {"menu known", true, std::nullopt, 0, 1},
        {"profiles failed 10 s ago", false, 10.0, 1, 0},
        {"profiles failed 30 s ago", false, 30.0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TrackerWorld world;
        ProcessIdentifier notes = addApp(*world.desktop, "Notes");
        world.desktop->focus(world.desktop->addWindow(notes, titled("Note")));
        auto integrations = std::make_shared<CountingIntegrations>();
        integrations->hasMenu = c.hasMenu;
        if (c.safariFailedSecondsAgo) {
            integrations->safariFailedAt = world.runtime->uptime() - *c.safariFailedSecondsAgo;
        }
        WindowTracker::Environment environment;
        environment.integrations = integrations;
        world.make(environment);
        world.tracker->requestSwitchSnapshot([] {});
        world.runtime->runUntilIdle();
        EXPECT_EQ(integrations->slackReads, c.slackReads);
        EXPECT_EQ(integrations->safariReads, c.safariReads);
    }
}

TEST(WindowTrackerSnapshot, StatisticsEncodeAsExactlyTheirFiveKeysInOrder) {
    Statistics statistics;
    statistics.refreshSliceCount = 2;
    statistics.maximumRefreshSliceMilliseconds = 80.5;
    statistics.snapshotCount = 1;
    statistics.maximumSnapshotQueueWaitMilliseconds = 12.0;
    statistics.maximumSnapshotServiceMilliseconds = 3.5;
    EXPECT_EQ(statistics.toJSON().dump(),
              "{\"refreshSliceCount\":2,\"maximumRefreshSliceMilliseconds\":80.5,"
              "\"snapshotCount\":1,\"maximumSnapshotQueueWaitMilliseconds\":12.0,"
              "\"maximumSnapshotServiceMilliseconds\":3.5}");
}

}  // namespace
}  // namespace vorsett
