#include "platform/ThreadRuntime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/RuntimeHarness.h"

namespace vorsett {
namespace {

using Strings = std::vector<std::string>;
using test::Gate;
using test::Recorder;

constexpr auto generous = std::chrono::seconds(10);

class ThreadRuntimeTest : public ::testing::Test {
  protected:
    test::ThreadHarness harness;
    ThreadRuntime& runtime = *harness.runtime;
    Recorder recorder;
};

TEST_F(ThreadRuntimeTest, SyncFromOneQueueToAnotherWaitsBehindItsEarlierWork) {
    auto caller = runtime.makeQueue("caller", QualityOfService::userInitiated);
    auto target = runtime.makeQueue("target", QualityOfService::utility);
    Gate gate;
    gate.close(*target);
    target->async([&] { recorder.add("target-earlier"); });

    caller->async([&] {
        recorder.add("caller-start");
        gate.open();
        const std::string inside = target->syncValue([&] {
            return std::string("inside:") + (target->isCurrent() ? "T" : "-") +
                   (caller->isCurrent() ? "C" : "-");
        });
        recorder.add(inside);
        recorder.add(std::string("back:") + (caller->isCurrent() ? "C" : "-"));
    });
    ASSERT_TRUE(harness.letRun(recorder.hasAtLeast(4)));
    EXPECT_EQ(recorder.events(),
              (Strings{"caller-start", "target-earlier", "inside:T-", "back:C"}));
}

TEST_F(ThreadRuntimeTest, WorkerSyncsOntoTheMainQueueDrivenByTheLoop) {
    auto worker = runtime.makeQueue("worker", QualityOfService::utility);
    worker->async([&] {
        runtime.mainQueue()->sync(
            [&] { recorder.add(runtime.mainQueue()->isCurrent() ? "on-main" : "off-main"); });
        recorder.add("worker-resumed");
    });
    ASSERT_TRUE(harness.letRun(recorder.hasAtLeast(2)));
    EXPECT_EQ(recorder.events(), (Strings{"on-main", "worker-resumed"}));
}

TEST_F(ThreadRuntimeTest, TimedWaitEndsOnANewerRequestOrAtItsDeadline) {
    auto worker = runtime.makeQueue("activator", QualityOfService::userInteractive);
    auto condition = runtime.makeCondition();
    std::uint64_t current = 1;
    std::promise<void> waiting;

    worker->async([&] {
        std::uint64_t token = 0;
        condition->withLock([&] { token = current; });
        waiting.set_value();
        const bool superseded =
            condition->waitUntil(runtime.uptime() + 60.0, [&] { return current != token; });
        recorder.add(superseded ? "superseded" : "timed out");
        // Nobody signals this one: it ends at its deadline.
        const bool signalled = condition->waitForSignal(runtime.uptime() + 0.01);
        recorder.add(signalled ? "signalled" : "timed out");
    });
    ASSERT_EQ(waiting.get_future().wait_for(generous), std::future_status::ready);
    condition->broadcast([&] { ++current; });

    ASSERT_TRUE(harness.letRun(recorder.hasAtLeast(2)));
    EXPECT_EQ(recorder.events(), (Strings{"superseded", "timed out"}));
}

TEST_F(ThreadRuntimeTest, QueueWhoseHandleIsDroppedFinishesItsWork) {
    auto queue = runtime.makeQueue("short-lived", QualityOfService::background);
    Gate gate;
    gate.close(*queue);
    queue->async([&] { recorder.add("queued"); });
    queue->asyncAfter(0.01, [&] { recorder.add("delayed"); });
    queue.reset();
    gate.open();
    ASSERT_TRUE(harness.letRun(recorder.hasAtLeast(2)));
    EXPECT_EQ(recorder.events(), (Strings{"queued", "delayed"}));

    // Making another queue reaps the finished thread; nothing else to observe
    // but that it neither blocks nor crashes.
    auto next = runtime.makeQueue("next", QualityOfService::background);
    next->async([&] { recorder.add("next"); });
    ASSERT_TRUE(harness.letRun(recorder.hasAtLeast(3)));
}

// A worker waiting for an hour-long delay runs work delayed less as it falls
// due, and cancelled delayed work lets go of what it holds then instead of
// being kept (and waited for) until its own deadline.
TEST_F(ThreadRuntimeTest, WorkerWaitingForALongDelayRunsAnEarlierOneAndDropsCancelledWork) {
    auto queue = runtime.makeQueue("waiting", QualityOfService::utility);
    auto owner = std::make_shared<int>(1);
    queue->asyncAfter(3600, [&, owner] { recorder.add("hour"); });
    auto cancelled = std::make_shared<WorkItem>([&, owner] { recorder.add("cancelled"); });
    queue->asyncAfter(1800, cancelled);
    // Let the worker start waiting for the earliest deadline, then cancel it.
    queue->sync([] {});
    cancelled->cancel();
    cancelled.reset();
    queue->asyncAfter(0.01, [&] { recorder.add("soon"); });

    ASSERT_TRUE(harness.letRun(recorder.hasAtLeast(1)));
    EXPECT_EQ(recorder.events(), Strings{"soon"});
    // The hour-long work still holds the owner; the cancelled work no longer does.
    ASSERT_TRUE(harness.letRun([&] { return owner.use_count() == 2; }));
}

TEST_F(ThreadRuntimeTest, StopMainLoopEndsTheLoopFromAnotherThread) {
    auto worker = runtime.makeQueue("stopper", QualityOfService::utility);
    // The stop is requested only once the loop has run the main work, so the
    // outcome does not depend on how soon the loop starts.
    runtime.mainQueue()->async([&] {
        recorder.add("main-work");
        worker->async([&] {
            recorder.add("stopping");
            runtime.stopMainLoop();
        });
    });
    runtime.runMainLoop();
    EXPECT_EQ(recorder.events(), (Strings{"main-work", "stopping"}));
}

TEST_F(ThreadRuntimeTest, HostLoopIsWokenAndDrainsTheMainQueue) {
    auto worker = runtime.makeQueue("poster", QualityOfService::utility);
    std::mutex mutex;
    std::condition_variable woken;
    int wakes = 0;
    auto waitForWake = [&](int count) {
        std::unique_lock lock(mutex);
        return woken.wait_for(lock, generous, [&] { return wakes >= count; });
    };

    // Work queued before the host takes over wakes it as soon as it does.
    runtime.mainQueue()->async([&] { recorder.add("before-host"); });
    runtime.setMainWakeHandler([&] {
        std::lock_guard lock(mutex);
        ++wakes;
        woken.notify_all();
    });
    ASSERT_TRUE(waitForWake(1));
    runtime.drainMainQueue();

    worker->async([&] { runtime.mainQueue()->async([&] { recorder.add("posted"); }); });
    ASSERT_TRUE(waitForWake(2));
    runtime.mainQueue()->asyncAfter(0.01, [&] {
        recorder.add("delayed");
        // Work submitted while draining waits for the next wake.
        runtime.mainQueue()->async([&] { recorder.add("next-round"); });
    });
    ASSERT_TRUE(waitForWake(3));
    runtime.drainMainQueue();
    ASSERT_EQ(recorder.events(), (Strings{"before-host", "posted", "delayed"}));
    ASSERT_TRUE(waitForWake(4));
    runtime.drainMainQueue();
    EXPECT_EQ(recorder.events().back(), "next-round");
    runtime.setMainWakeHandler(nullptr);
}

// A host loop that keeps the main queue's timers is told each earlier
// deadline and hands over what is due; once it lets go, the runtime's own
// timer runs what was still waiting.
TEST_F(ThreadRuntimeTest, HostLoopKeepsTheMainQueuesTimersUntilItLetsGo) {
    std::mutex mutex;
    std::vector<double> deadlines;
    runtime.setMainTimerHandler([&](double deadline) {
        std::lock_guard lock(mutex);
        deadlines.push_back(deadline);
    });
    auto armed = [&] {
        std::lock_guard lock(mutex);
        return deadlines;
    };
    runtime.mainQueue()->asyncAfter(3600, [&] { recorder.add("later"); });
    runtime.mainQueue()->asyncAfter(0, [&] { recorder.add("due"); });
    // A later deadline than the armed one asks nothing of the host.
    runtime.mainQueue()->asyncAfter(7200, [&] { recorder.add("latest"); });
    ASSERT_EQ(armed().size(), 2u);
    EXPECT_LT(armed()[1], armed()[0]);

    EXPECT_EQ(runtime.fireMainTimers(), std::optional<double>(armed()[0]));
    runtime.drainMainQueue();
    EXPECT_EQ(recorder.events(), Strings{"due"});

    // Work a worker delays goes to the host too.
    auto worker = runtime.makeQueue("delayer", QualityOfService::utility);
    worker->sync([&] { runtime.mainQueue()->asyncAfter(0.01, [&] { recorder.add("handed"); }); });
    ASSERT_EQ(armed().size(), 3u);
    runtime.setMainTimerHandler(nullptr);
    EXPECT_TRUE(runtime.runMainUntil(recorder.hasAtLeast(2), generous.count()));
    EXPECT_EQ(recorder.events(), (Strings{"due", "handed"}));
}

TEST(ThreadRuntimeShutdownTest, DestroyingTheRuntimeReleasesBlockedWorkersAndDropsWork) {
    auto runtime = std::make_unique<ThreadRuntime>();
    auto worker = runtime->makeQueue("blocked", QualityOfService::utility);
    auto owner = std::make_shared<int>(1);
    std::atomic<bool> mainWorkRan{false};
    std::promise<void> aboutToSync;

    // The main loop never runs, so this worker would wait for ever.
    worker->async([&, main = runtime->mainQueue()] {
        aboutToSync.set_value();
        main->sync([&] { mainWorkRan = true; });
    });
    worker->async([owner] {});
    worker->asyncAfter(60, [owner] {});
    auto timer = runtime->scheduleRepeatingTimer(worker, 60, 0, [owner] {});
    ASSERT_EQ(aboutToSync.get_future().wait_for(generous), std::future_status::ready);

    runtime.reset();
    EXPECT_FALSE(mainWorkRan);
    timer.reset();  // the handle holds the tick; the runtime must hold nothing
    EXPECT_EQ(owner.use_count(), 1);

    // The handle outlives its runtime and ignores work.
    bool ran = false;
    worker->async([&] { ran = true; });
    worker->sync([&] { ran = true; });
    EXPECT_FALSE(ran);
}

// What a worker uses must stay until the worker is done with it: shutting
// down waits for the work that has started, and nothing runs after it.
TEST(ThreadRuntimeShutdownTest, ShuttingDownWaitsForStartedWorkAndDropsTheRest) {
    ThreadRuntime runtime;
    auto worker = runtime.makeQueue("tracker", QualityOfService::utility);
    auto service = std::make_shared<std::atomic<int>>(0);
    std::promise<void> started;
    std::atomic<bool> laterWorkRan{false};

    // Work of another queue runs until the runtime stops taking work: the first
    // work ends only once shutting down is under way, however busy the machine.
    auto probe = runtime.makeQueue("probe", QualityOfService::utility);
    worker->async([&, service] {
        started.set_value();
        for (bool running = true; running;) {
            running = false;
            probe->sync([&] { running = true; });
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        service->store(1);
    });
    worker->async([&] { laterWorkRan = true; });
    worker->asyncAfter(0.01, [&] { laterWorkRan = true; });
    ASSERT_EQ(started.get_future().wait_for(generous), std::future_status::ready);

    runtime.shutDown();
    EXPECT_EQ(service->load(), 1);
    EXPECT_EQ(service.use_count(), 1);
    EXPECT_FALSE(laterWorkRan);

    // Stopped for good: new queues and new work never run, and shutting down
    // again (or the destructor doing it) is harmless.
    bool ran = false;
    worker->async([&] { ran = true; });
    runtime.makeQueue("late", QualityOfService::utility)->async([&] { ran = true; });
    runtime.mainQueue()->async([&] { ran = true; });
    runtime.drainMainQueue();
    runtime.shutDown();
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace vorsett
