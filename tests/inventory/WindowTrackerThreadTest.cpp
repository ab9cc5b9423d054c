#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "inventory/MRUStore.h"
#include "inventory/WindowTracker.h"
#include "platform/ThreadRuntime.h"
#include "platform/sim/SimulatedDesktop.h"
#include "support/WindowTrackerTestApi.h"

namespace vorsett {
namespace {

// On real threads: stopping the tracker from its own queue must not wait for the main
// queue, because the main queue may at that moment be waiting for the tracker queue.
TEST(WindowTrackerThreads, StoppingOnTheTrackerQueueNeverWaitsForABusyMainQueue) {
    auto runtime = std::make_shared<ThreadRuntime>();
    ScopedInstall<Runtime> installedRuntime(runtime);
    std::shared_ptr<SimulatedDesktop> desktop = SimulatedDesktop::make(runtime);
    auto ports = desktop->install();
    ApplicationSpec spec;
    spec.name = "Notes";
    spec.bundleIdentifier = "com.example.Notes";
    ProcessIdentifier app = desktop->addApplication(spec);
    WindowSpec window;
    window.title = "Draft";
    desktop->addWindow(app, window);

    auto store = std::make_shared<MRUStore>();
    WindowTracker::Environment environment;
    environment.privateBridge =
        std::make_shared<PrivateAPIBridge>(desktop->privateFunctions()->resolve());
    std::shared_ptr<WindowTracker> tracker = WindowTracker::make(store, {}, environment);
    tracker->startTracking();
    ASSERT_TRUE(runtime->runMainUntil([&] { return !store->orderedWindows().empty(); }, 10));
    // The first refresh has installed an observer for the application.
    ASSERT_TRUE(runtime->runMainUntil([&] { return desktop->observerCount() > 0; }, 10));

    std::atomic<bool> trackerBusy{false};
    std::atomic<bool> mainBusy{false};
    std::atomic<bool> stopped{false};
    std::atomic<bool> stoppedWhileMainWasBusy{false};
    std::weak_ptr<WindowTracker> weak = tracker;
    tracker->queue()->async([&, weak] {
        trackerBusy = true;
        while (!mainBusy) {
            std::this_thread::yield();
        }
        if (auto strong = weak.lock()) {
            strong->stopTracking();
        }
        stopped = true;
    });
    runtime->mainQueue()->async([&] {
        while (!trackerBusy) {
            std::this_thread::yield();
        }
        mainBusy = true;
        // Keep the main queue occupied, as a main thread waiting for the tracker would.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!stopped && std::chrono::steady_clock::now() < until) {
            std::this_thread::yield();
        }
        stoppedWhileMainWasBusy = stopped.load();
    });
    ASSERT_TRUE(runtime->runMainUntil([&] { return stopped.load(); }, 20));
    EXPECT_TRUE(stoppedWhileMainWasBusy);
    bool tracking = true;
    tracker->queue()->sync([&] { tracking = WindowTrackerTestApi::isTracking(*tracker); });
    EXPECT_FALSE(tracking);
    runtime->runMainFor(0.05);
    tracker.reset();
}

// The last owner may let go of the tracker inside work on the tracker queue; the tracker
// then ends its tracking there without waiting for any queue.
TEST(WindowTrackerThreads, LastReferenceDroppedOnTheTrackerQueue) {
    auto runtime = std::make_shared<ThreadRuntime>();
    ScopedInstall<Runtime> installedRuntime(runtime);
    std::shared_ptr<SimulatedDesktop> desktop = SimulatedDesktop::make(runtime);
    auto ports = desktop->install();
    ApplicationSpec spec;
    spec.name = "Notes";
    spec.bundleIdentifier = "com.example.Notes";
    ProcessIdentifier app = desktop->addApplication(spec);
    WindowSpec window;
    window.title = "Draft";
    desktop->addWindow(app, window);
    auto store = std::make_shared<MRUStore>();
    std::shared_ptr<WindowTracker> tracker = WindowTracker::make(store, {});
    tracker->startTracking();
    ASSERT_TRUE(runtime->runMainUntil([&] { return !store->orderedWindows().empty(); }, 10));
    ASSERT_TRUE(runtime->runMainUntil([&] { return desktop->observerCount() > 0; }, 10));

    std::weak_ptr<WindowTracker> weak = tracker;
    std::atomic<bool> released{false};
    std::shared_ptr<SerialQueue> queue = tracker->queue();
    queue->async([owner = std::move(tracker), &released]() mutable {
        owner.reset();
        released = true;
    });
    ASSERT_TRUE(runtime->runMainUntil([&] { return released.load(); }, 10));
    EXPECT_TRUE(weak.expired());
    // Notifications posted afterwards reach nobody.
    desktop->sleepSystem();
    runtime->runMainFor(0.05);
}

}  // namespace
}  // namespace vorsett
