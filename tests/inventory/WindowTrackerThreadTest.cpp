#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <vector>

#include "inventory/MRUStore.h"
#include "inventory/WindowTracker.h"
#include "platform/ThreadRuntime.h"
#include "platform/sim/SimulatedDesktop.h"
#include "platform/sim/SimulatedNotificationCenter.h"
#include "support/RuntimeHarness.h"
#include "support/WindowTrackerTestApi.h"

namespace vorsett {
namespace {

using test::Recorder;

// A tracker over one application with one window, started on real threads and run until its
// first refresh has published the window and observed the application.
struct ThreadWorld {
    std::shared_ptr<ThreadRuntime> runtime = std::make_shared<ThreadRuntime>();
    ScopedInstall<Runtime> installedRuntime{runtime};
    std::shared_ptr<SimulatedDesktop> desktop = SimulatedDesktop::make(runtime);
    std::unique_ptr<SimulatedDesktop::Installation> ports = desktop->install();
    std::shared_ptr<MRUStore> store = std::make_shared<MRUStore>();
    std::shared_ptr<WindowTracker> tracker;

    ThreadWorld() {
        ApplicationSpec spec;
        spec.name = "Notes";
        spec.bundleIdentifier = "com.example.Notes";
        ProcessIdentifier app = desktop->addApplication(spec);
        WindowSpec window;
        window.title = "Draft";
        desktop->addWindow(app, window);
        WindowTracker::Environment environment;
        environment.privateBridge =
            std::make_shared<PrivateAPIBridge>(desktop->privateFunctions()->resolve());
        tracker = WindowTracker::make(store, {}, environment);
    }

    bool startAndSettle() {
        tracker->startTracking();
        return runtime->runMainUntil([&] { return !store->orderedWindows().empty(); }, 10) &&
               runtime->runMainUntil([&] { return desktop->observerCount() > 0; }, 10);
    }
};

// On real threads: stopping the tracker from its own queue must not wait for the main
// queue, because the main queue may at that moment be waiting for the tracker queue. The main
// queue here waits, without any time limit, until the stop has returned; a stop that waited
// for the main queue in turn would never return.
TEST(WindowTrackerThreads, StoppingOnTheTrackerQueueNeverWaitsForABusyMainQueue) {
    ThreadWorld world;
    ASSERT_TRUE(world.startAndSettle());

    Recorder events;
    std::promise<void> mainIsWaiting;
    std::shared_future<void> mainWaits = mainIsWaiting.get_future().share();
    std::promise<void> stopReturned;
    std::shared_future<void> stopped = stopReturned.get_future().share();
    std::weak_ptr<WindowTracker> weak = world.tracker;
    world.tracker->queue()->async([&events, mainWaits, weak, &stopReturned] {
        mainWaits.wait();
        if (std::shared_ptr<WindowTracker> strong = weak.lock()) {
            strong->stopTracking();
        }
        events.add("stop returned");
        stopReturned.set_value();
    });
    world.runtime->mainQueue()->async([&events, &mainIsWaiting, stopped] {
        events.add("main waits for the tracker queue");
        mainIsWaiting.set_value();
        stopped.wait();
        events.add("main goes on");
    });
    ASSERT_TRUE(world.runtime->runMainUntil([&] { return events.size() == 3; }, 20));
    EXPECT_EQ(events.events(), (std::vector<std::string>{"main waits for the tracker queue",
                                                         "stop returned", "main goes on"}));
    bool tracking = true;
    world.tracker->queue()->sync(
        [&] { tracking = WindowTrackerTestApi::isTracking(*world.tracker); });
    EXPECT_FALSE(tracking);
    // The observers handed back from the tracker queue are detached on the main queue.
    ASSERT_TRUE(
        world.runtime->runMainUntil([&] { return world.desktop->observerCount() == 0; }, 10));
}

// The last owner may let go of the tracker inside work on the tracker queue; the tracker
// then ends its tracking there without waiting for any queue.
TEST(WindowTrackerThreads, LastReferenceDroppedOnTheTrackerQueue) {
    ThreadWorld world;
    auto& center = dynamic_cast<SimulatedNotificationCenter&>(
        world.desktop->workspace()->workspaceNotificationCenter());
    std::size_t observersBefore = center.observerCount();
    ASSERT_TRUE(world.startAndSettle());
    ASSERT_GT(center.observerCount(), observersBefore);

    std::weak_ptr<WindowTracker> weak = world.tracker;
    std::promise<void> releasedPromise;
    std::future<void> released = releasedPromise.get_future();
    std::shared_ptr<SerialQueue> queue = world.tracker->queue();
    queue->async([owner = std::move(world.tracker), &releasedPromise]() mutable {
        owner.reset();
        releasedPromise.set_value();
    });
    released.wait();
    EXPECT_TRUE(weak.expired());
    // Its notification observers are gone at once, and its accessibility observers once the
    // main queue has detached them.
    EXPECT_EQ(center.observerCount(), observersBefore);
    ASSERT_TRUE(
        world.runtime->runMainUntil([&] { return world.desktop->observerCount() == 0; }, 10));
}

}  // namespace
}  // namespace vorsett
