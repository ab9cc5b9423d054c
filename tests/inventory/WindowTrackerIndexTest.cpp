#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>

#include "inventory/AccessibilityIndexCache.h"
#include "inventory/BackOff.h"
#include "platform/Log.h"
#include "support/TrackerWorld.h"

namespace vorsett {
namespace {

// The titles of the tabs the tracker lists, sorted.
std::vector<std::string> sortedTabTitles(const test::TrackerWorld& world) {
    std::vector<std::string> titles;
    for (const WindowModel& model : world.windows()) {
        if (model.containerIdentity) {
            titles.push_back(model.title);
        }
    }
    std::sort(titles.begin(), titles.end());
    return titles;
}

using Api = WindowTrackerTestApi;

using test::TrackerWorld;

TEST(WindowTrackerIndex, BackOffDelayIsClampedBeforeTheShift) {
    struct Case {
        int64_t count;
        double seconds;
    };
    const Case cases[] = {{std::numeric_limits<int64_t>::min(), 1},
                          {-3, 1},
                          {0, 1},
                          {1, 1},
                          {2, 2},
                          {3, 4},
                          {6, 32},
                          {7, 60},
                          {10, 60},
                          {64, 60},
                          {std::numeric_limits<int64_t>::max(), 60}};
    for (const Case& c : cases) {
        EXPECT_EQ(backOffDelay(c.count), c.seconds) << c.count;
    }
}

// Records when the tracker asks one process for its windows.
struct QueryLog {
    std::vector<double> times;
};

WindowTracker::Environment recordingQueries(TrackerWorld& world, ProcessIdentifier watched,
                                            std::shared_ptr<QueryLog> log) {
    WindowTracker::Environment environment;
    WindowTracker::InventorySource source = WindowTracker::InventorySource::standard();
    auto query = source.accessibilityWindows;
    VirtualRuntime* runtime = world.runtime.get();
    source.accessibilityWindows = [query, watched, log, runtime](ProcessIdentifier pid) {
        if (pid == watched) {
            log->times.push_back(runtime->uptime());
        }
        return query(pid);
    };
    environment.inventorySource = source;
    return environment;
}

TEST(WindowTrackerIndex, FailedQueriesBackOffAndRecover) {
    TrackerWorld world;
    ApplicationSpec spec;
    spec.bundleIdentifier = "com.example.Stubborn";
    spec.name = "Stubborn";
    ProcessIdentifier app = world.desktop->addApplication(spec);
    WindowSpec window;
    window.title = "Report";
    world.desktop->addWindow(app, window);
    world.desktop->failRequests(app, AXError::cannotComplete);
    auto log = std::make_shared<QueryLog>();
    world.make(recordingQueries(world, app, log));
    LogCapture capture;
    world.start();
    world.runtime->advance(400);

    // Each attempt is a first failure (kept quietly, retried 0.2 s later) followed by a
    // stored failure whose wait doubles up to a minute.
    std::vector<double> gaps;
    for (size_t i = 1; i < log->times.size(); ++i) {
        gaps.push_back(log->times[i] - log->times[i - 1]);
    }
    const std::vector<double> expected = {0.2, 1,   0.2, 2,   0.2, 4,   0.2, 8,   0.2,
                                          16,  0.2, 32,  0.2, 60,  0.2, 60,  0.2, 60};
    ASSERT_GE(gaps.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(gaps[i], expected[i], 1e-6) << "gap " << i;
    }
    EXPECT_TRUE(capture.contains("Accessibility window query failed in pid " + std::to_string(app) +
                                 " error -25204"));

    world.desktop->failRequests(app, AXError::success);
    world.runtime->advance(61);
    EXPECT_TRUE(world.has("Report"));
    EXPECT_TRUE(
        capture.contains("Accessibility window query recovered in pid " + std::to_string(app)));
    world.onQueue([&](WindowTracker& tracker) {
        EXPECT_EQ(Api::accessibilityQueryFailureCount(tracker, app), std::optional<int64_t>(0));
        EXPECT_FALSE(Api::accessibilityQueryFailedAt(tracker, app).has_value());
        EXPECT_FALSE(Api::accessibilityRecoveryFailureCount(tracker, app).has_value());
    });
    // Logged once while failing, once on recovery.
    size_t failures = 0;
    for (const std::string& message : capture.messages("WindowTracker")) {
        failures += message.find("query failed") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(failures, 1u);
}

TEST(WindowTrackerIndex, QuietApplicationIsTrustedUntilItsWindowsChange) {
    TrackerWorld world;
    ApplicationSpec spec;
    spec.bundleIdentifier = "com.example.Quiet";
    spec.name = "Quiet";
    ProcessIdentifier app = world.desktop->addApplication(spec);
    WindowSpec window;
    window.title = "Ledger";
    WindowNumber number = world.desktop->addWindow(app, window);
    auto log = std::make_shared<QueryLog>();
    world.make(recordingQueries(world, app, log));
    world.start();
    ASSERT_EQ(log->times.size(), 1u);

    // An index with windows is looked at again after a minute and, with the window list
    // unchanged, confirmed without asking the application.
    world.runtime->advance(200);
    EXPECT_EQ(log->times.size(), 1u);

    // A changed window-list title makes it due at the next minute mark.
    world.desktop->setTitle(number, "Ledger (edited)");
    world.runtime->runUntilIdle();
    world.runtime->advance(61);
    EXPECT_EQ(log->times.size(), 2u);
    EXPECT_TRUE(world.has("Ledger (edited)"));
}

TEST(WindowTrackerIndex, WindowsWhoseTabsCouldNotBeReadAreReadAgainOnTheBackOff) {
    TrackerWorld world;
    ApplicationSpec spec;
    spec.bundleIdentifier = "com.apple.Terminal";
    spec.name = "Terminal";
    ProcessIdentifier app = world.desktop->addApplication(spec);
    WindowSpec window;
    window.title = "Shells";
    WindowNumber host = world.desktop->addWindow(app, window);
    world.desktop->addInWindowTabs(host, {"build", "logs"}, 0);
    AXElement group = world.desktop->tabGroupElement(host);
    // The application is too busy to answer the read of the window's tabs.
    world.desktop->failAttribute(group, "AXChildren", AXError::cannotComplete);
    auto log = std::make_shared<QueryLog>();
    world.make(recordingQueries(world, app, log));
    auto tabCount = [&] {
        std::size_t tabs = 0;
        for (const WindowModel& model : world.windows()) {
            tabs += model.containerIdentity ? 1 : 0;
        }
        return tabs;
    };
    world.start();
    ASSERT_EQ(world.windows().size(), 1u);
    EXPECT_EQ(tabCount(), 0u);

    // Failed reads are asked again after 1, 2, 4 … seconds, not after a minute, and the tabs
    // are there as soon as a read succeeds.
    world.runtime->advance(3.5);
    ASSERT_EQ(log->times.size(), 3u);
    EXPECT_NEAR(log->times[1] - log->times[0], 1, 1e-6);
    EXPECT_NEAR(log->times[2] - log->times[1], 2, 1e-6);
    world.desktop->clearFailure(group, "AXChildren");
    world.runtime->advance(4.5);
    EXPECT_EQ(tabCount(), 2u);
    // A good read is trusted for a minute again.
    const std::size_t asked = log->times.size();
    world.runtime->advance(50);
    EXPECT_EQ(log->times.size(), asked);
}

// A busy application that lets a read of tabs it had listed time out keeps them listed: the
// failure says nothing about the tabs, so they stay until a read is retried on the back-off
// and answers.
TEST(WindowTrackerIndex, TabsReadBeforeStayWhenAReadOfThemFails) {
    TrackerWorld world;
    ApplicationSpec spec;
    spec.bundleIdentifier = "com.apple.Terminal";
    spec.name = "Terminal";
    ProcessIdentifier app = world.desktop->addApplication(spec);
    WindowSpec window;
    window.title = "Shells";
    WindowNumber host = world.desktop->addWindow(app, window);
    world.desktop->addInWindowTabs(host, {"build", "logs"}, 0);
    auto log = std::make_shared<QueryLog>();
    world.make(recordingQueries(world, app, log));
    const std::vector<std::string> both = {"build", "logs"};
    world.start();
    ASSERT_EQ(sortedTabTitles(world), both);

    // The window list changes, so the application is asked again, and it cannot answer.
    AXElement group = world.desktop->tabGroupElement(host);
    world.desktop->failAttribute(group, "AXChildren", AXError::cannotComplete);
    world.desktop->setTitle(host, "Shells (busy)");
    const std::size_t before = log->times.size();
    world.runtime->advance(61);
    ASSERT_GT(log->times.size(), before + 1);
    EXPECT_EQ(sortedTabTitles(world), both);

    // Answering again, it is heard on the back-off and what it says now is listed.
    world.desktop->clearFailure(group, "AXChildren");
    world.desktop->setAttribute(world.desktop->tabElements(host)[1], "AXTitle",
                                AXValue(std::string("deploy")));
    world.runtime->advance(64);
    EXPECT_EQ(sortedTabTitles(world), (std::vector<std::string>{"build", "deploy"}));
}

TEST(WindowTrackerIndex, EmptyApplicationIsAskedAgainOnTheBackOff) {
    TrackerWorld world;
    ApplicationSpec spec;
    spec.bundleIdentifier = "com.example.Empty";
    spec.name = "Empty";
    ProcessIdentifier app = world.desktop->addApplication(spec);
    auto log = std::make_shared<QueryLog>();
    world.make(recordingQueries(world, app, log));
    world.start();
    world.runtime->advance(300);
    std::vector<double> gaps;
    for (size_t i = 1; i < log->times.size(); ++i) {
        gaps.push_back(log->times[i] - log->times[i - 1]);
    }
    const std::vector<double> expected = {1, 2, 4, 8, 16, 32, 60, 60};
    ASSERT_GE(gaps.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(gaps[i], expected[i], 1e-6) << "gap " << i;
    }
}

}  // namespace
}  // namespace vorsett

namespace vorsett {
namespace {

TEST(WindowTrackerIndex, IndexBuiltAcrossAnInvalidationServesTheRefreshButIsNotKept) {
    test::TrackerWorld world;
    ApplicationSpec spec;
    spec.name = "Slow";
    spec.bundleIdentifier = "com.example.Slow";
    ProcessIdentifier app = world.desktop->addApplication(spec);
    for (int i = 0; i < 20; ++i) {
        WindowSpec window;
        window.title = "Sheet " + std::to_string(i);
        window.frame = Rect{10.0 * i, 0, 500, 400};
        world.desktop->addWindow(app, window);
    }
    world.desktop->setLatency(app, 0.004);
    world.make();
    world.tracker->startTracking();
    world.runtime->runUntilIdle();
    world.runtime->advance(0.21);
    ASSERT_TRUE(world.isRefreshing());
    // Between two slices of the index, something says the application changed.
    world.onQueue([&](WindowTracker& tracker) { Api::invalidateAccessibilityCache(tracker, app); });
    for (int i = 0; i < 100 && world.isRefreshing(); ++i) {
        world.runtime->advance(0.01);
    }
    ASSERT_FALSE(world.isRefreshing());
    EXPECT_EQ(world.windows().size(), 20u);
    world.onQueue([&](WindowTracker& tracker) {
        EXPECT_EQ(Api::accessibilityWindowIndexes(tracker).count(app), 0u);
        EXPECT_FALSE(Api::accessibilityQueryFailureCount(tracker, app).has_value());
        // The process is asked again soon rather than trusted for a minute.
        EXPECT_NEAR(Api::nextRefreshDelay(tracker, {app}).value_or(-1), 0.2, 1e-9);
    });
}

}  // namespace
}  // namespace vorsett

namespace vorsett {
namespace {

// Every window the tracker reads passes the window filter first, so the filter's calls are
// the windows read.
WindowTracker::Environment recordingWindowReads(std::shared_ptr<std::vector<AXElement>> reads) {
    WindowTracker::Environment environment;
    WindowTracker::InventorySource source = WindowTracker::InventorySource::standard();
    auto includes = source.includesAccessibilityWindow;
    source.includesAccessibilityWindow = [includes, reads](const AXElement& element) {
        reads->push_back(element);
        return includes(element);
    };
    environment.inventorySource = source;
    return environment;
}

// A terminal with three windows of tabs is busy while one of them is read: on the back-off
// only that window is read again, and the two read well keep their tabs throughout.
TEST(WindowTrackerIndex, ARetryReadsOnlyTheWindowWhoseTabsCouldNotBeRead) {
    test::TrackerWorld world;
    ProcessIdentifier app = test::addApp(*world.desktop, "Terminal", "com.apple.Terminal");
    std::map<std::string, WindowNumber> windows;
    double x = 0;
    for (const std::string name : {"mail", "build", "notes"}) {
        windows[name] = world.desktop->addWindow(app, test::titled(name, x += 40));
        world.desktop->addInWindowTabs(windows[name], {name, name + " log"}, 0);
    }
    AXElement busy = world.desktop->tabGroupElement(windows["build"]);
    world.desktop->failAttribute(busy, "AXChildren", AXError::cannotComplete);
    auto reads = std::make_shared<std::vector<AXElement>>();
    world.make(recordingWindowReads(reads));
    world.start();
    ASSERT_EQ(reads->size(), 3u);
    const std::vector<std::string> wellRead = {"mail", "mail log", "notes", "notes log"};
    EXPECT_EQ(sortedTabTitles(world), wellRead);

    // Still busy at the first retry, free at the second: each reads the one window alone.
    const std::vector<AXElement> onlyTheBusyOne = {world.desktop->windowElement(windows["build"])};
    reads->clear();
    world.runtime->advance(1.1);
    EXPECT_EQ(*reads, onlyTheBusyOne);
    EXPECT_EQ(sortedTabTitles(world), wellRead);
    world.desktop->clearFailure(busy, "AXChildren");
    reads->clear();
    world.runtime->advance(2);
    EXPECT_EQ(*reads, onlyTheBusyOne);
    EXPECT_EQ(sortedTabTitles(world), (std::vector<std::string>{"build", "build log", "mail",
                                                                "mail log", "notes", "notes log"}));

    // With every window read well, the application is trusted for a minute again.
    reads->clear();
    world.runtime->advance(50);
    EXPECT_TRUE(reads->empty());
}

// Which windows a retry may take as they were: those whose tabs were read and whose
// window-list title is what it was when the application was asked.
TEST(WindowTrackerIndex, WellReadWindowsAreThoseReadWellAndListedAsBefore) {
    test::TrackerWorld world;
    ProcessIdentifier app = test::addApp(*world.desktop, "Terminal", "com.apple.Terminal");
    AccessibilityWindowIndex index;
    ListedWindowTitles listed;
    struct Window {
        WindowNumber number;
        TabReadOutcome outcome;
    };
    std::vector<Window> windows;
    for (const auto& [title, outcome] :
         {std::pair{"read well", TabReadOutcome::success()},
          std::pair{"renamed since", TabReadOutcome::success()},
          std::pair{"closed since", TabReadOutcome::success()},
          std::pair{"busy", TabReadOutcome::failed(AXError::cannotComplete)}}) {
        WindowNumber number = world.desktop->addWindow(app, test::titled(title));
        index.add(
            {world.desktop->windowElement(number), {title, std::nullopt}, {}, number, outcome});
        listed[number] = title;
        windows.push_back({number, outcome});
    }
    AccessibilityIndexCache cache;
    cache.store(index, app, std::nullopt, cache.generations().epoch, 0, listed);

    ListedWindowTitles now = listed;
    now[windows[1].number] = "renamed";
    now.erase(windows[2].number);
    // Not due yet: the index stays and nothing is set aside.
    cache.dropDueIndexes(0.5, {{app, now}});
    EXPECT_TRUE(cache.hasIndex(app));
    EXPECT_TRUE(cache.takeWellReadWindows(app).empty());

    cache.dropDueIndexes(1.0, {{app, now}});
    EXPECT_FALSE(cache.hasIndex(app));
    std::vector<IndexedAccessibilityWindow> kept = cache.takeWellReadWindows(app);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].number, std::optional<uint32_t>(windows[0].number));
    EXPECT_EQ(kept[0].element, world.desktop->windowElement(windows[0].number));
    // Given once.
    EXPECT_TRUE(cache.takeWellReadWindows(app).empty());
}

}  // namespace
}  // namespace vorsett

namespace vorsett {
namespace {

// A quiet desktop on a window server that counts its changes: the minute's look at the
// trusted index reads the window list only when the count moved, and then sees what changed.
TEST(WindowTrackerIndex, TheMinuteLookReadsTheWindowListOnlyAfterACountedChange) {
    test::TrackerWorld world;
    ProcessIdentifier app = test::addApp(*world.desktop, "Quiet");
    WindowNumber number = world.desktop->addWindow(app, test::titled("Ledger"));
    auto queries = std::make_shared<QueryLog>();
    WindowTracker::Environment environment = recordingQueries(world, app, queries);
    auto changes = std::make_shared<uint64_t>(7);
    auto listReads = std::make_shared<int>(0);
    auto list = environment.inventorySource->windowList;
    environment.inventorySource->windowList = [list, listReads] {
        *listReads += 1;
        return list();
    };
    environment.inventorySource->windowListChangeCount = [changes] {
        return std::optional<uint64_t>(*changes);
    };
    world.make(std::move(environment));
    world.start();
    ASSERT_EQ(queries->times.size(), 1u);
    const int afterStart = *listReads;

    // Three looks with nothing counted: neither the list nor the application is read.
    world.runtime->advance(200);
    EXPECT_EQ(*listReads, afterStart);
    EXPECT_EQ(queries->times.size(), 1u);

    // A counted change that leaves the list as it was: the next look reads the list once,
    // trusts the index again, and the looks after it read nothing again.
    *changes += 1;
    world.runtime->advance(61);
    EXPECT_EQ(*listReads, afterStart + 1);
    world.runtime->advance(120);
    EXPECT_EQ(*listReads, afterStart + 1);
    EXPECT_EQ(queries->times.size(), 1u);

    // A rename the window server counts is found at the next look.
    world.desktop->setTitle(number, "Ledger (edited)");
    *changes += 1;
    world.runtime->runUntilIdle();
    world.runtime->advance(61);
    EXPECT_TRUE(world.has("Ledger (edited)"));
    EXPECT_EQ(queries->times.size(), 2u);
}

}  // namespace
}  // namespace vorsett
