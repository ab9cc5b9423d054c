#include "platform/Runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "support/RuntimeHarness.h"

namespace vorsett {
namespace {

using test::Gate;
using test::Recorder;
using Strings = std::vector<std::string>;

// The behaviours every runtime must share, run against both.
template <class Harness>
class RuntimeTest : public ::testing::Test {
  protected:
    Harness harness;
    Runtime& runtime() { return *harness.runtime; }
};

using Harnesses = ::testing::Types<test::VirtualHarness, test::ThreadHarness>;
TYPED_TEST_SUITE(RuntimeTest, Harnesses);

TYPED_TEST(RuntimeTest, QueueRunsItsWorkInSubmissionOrder) {
    auto queue = this->runtime().makeQueue("app.test.worker", QualityOfService::utility);
    EXPECT_EQ(queue->label(), "app.test.worker");
    EXPECT_EQ(queue->qualityOfService(), QualityOfService::utility);
    EXPECT_EQ(this->runtime().mainQueue()->label(), "main");

    Recorder recorder;
    Strings expectedWorker;
    Strings expectedMain;
    for (int i = 0; i < 50; ++i) {
        // Interleave the worker and the main queue: each keeps its own order.
        const bool toWorker = i % 2 == 0;
        const std::string name = (toWorker ? "w" : "m") + std::to_string(i);
        (toWorker ? expectedWorker : expectedMain).push_back(name);
        auto target = toWorker ? queue : this->runtime().mainQueue();
        target->async([&recorder, name] { recorder.add(name); });
    }
    ASSERT_TRUE(this->harness.letRun(recorder.hasAtLeast(50)));

    Strings worker;
    Strings main;
    for (const std::string& event : recorder.events()) {
        (event[0] == 'w' ? worker : main).push_back(event);
    }
    EXPECT_EQ(worker, expectedWorker);
    EXPECT_EQ(main, expectedMain);
}

TYPED_TEST(RuntimeTest, DelayedWorkRunsInDeadlineOrder) {
    auto queue = this->runtime().makeQueue("delays", QualityOfService::defaultLevel);
    Recorder recorder;
    auto note = [&recorder](std::string name) { return [&recorder, name] { recorder.add(name); }; };
    // The queue is held while the work is submitted, so "now" is queued before any delay can
    // expire; the delays are far apart so that a slow machine cannot reorder their deadlines.
    Gate gate;
    gate.close(*queue);
    queue->asyncAfter(0.6, note("late"));
    queue->asyncAfter(0.2, note("early-1"));
    queue->asyncAfter(0.4, note("middle"));
    queue->asyncAfter(0.2, note("early-2"));
    queue->async(note("now"));
    gate.open();

    ASSERT_TRUE(this->harness.letRun(recorder.hasAtLeast(5), 0.6));
    EXPECT_EQ(recorder.events(), (Strings{"now", "early-1", "early-2", "middle", "late"}));
}

TYPED_TEST(RuntimeTest, SyncOntoTheCurrentQueueRunsInline) {
    auto queue = this->runtime().makeQueue("inline", QualityOfService::userInitiated);
    Recorder recorder;
    queue->async([&] {
        recorder.add("before");
        queue->sync([&] { recorder.add("inline"); });
        recorder.add(queue->syncValue([] { return std::string("value"); }));
        recorder.add("after");
    });
    ASSERT_TRUE(this->harness.letRun(recorder.hasAtLeast(4)));
    EXPECT_EQ(recorder.events(), (Strings{"before", "inline", "value", "after"}));

    // The test's thread is the main thread, so main-queue sync runs inline too.
    bool ran = false;
    this->runtime().mainQueue()->sync([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TYPED_TEST(RuntimeTest, CurrentQueueIsTheOneRunningTheWork) {
    auto first = this->runtime().makeQueue("first", QualityOfService::utility);
    auto second = this->runtime().makeQueue("second", QualityOfService::utility);
    auto main = this->runtime().mainQueue();
    EXPECT_TRUE(main->isCurrent());
    EXPECT_FALSE(first->isCurrent());

    Recorder recorder;
    auto report = [&](const char* where) {
        return [&, where] {
            recorder.add(std::string(where) + ":" + (first->isCurrent() ? "F" : "-") +
                         (second->isCurrent() ? "S" : "-") + (main->isCurrent() ? "M" : "-"));
        };
    };
    first->async(report("first"));
    ASSERT_TRUE(this->harness.letRun(recorder.hasAtLeast(1)));
    second->async(report("second"));
    ASSERT_TRUE(this->harness.letRun(recorder.hasAtLeast(2)));
    main->async(report("main"));
    ASSERT_TRUE(this->harness.letRun(recorder.hasAtLeast(3)));
    EXPECT_EQ(recorder.events(), (Strings{"first:F--", "second:-S-", "main:--M"}));
}

TYPED_TEST(RuntimeTest, CancelledWorkNeverRuns) {
    auto queue = this->runtime().makeQueue("cancel", QualityOfService::utility);
    Recorder recorder;
    Gate gate;
    gate.close(*queue);

    auto queued = std::make_shared<WorkItem>([&] { recorder.add("queued"); });
    auto delayed = std::make_shared<WorkItem>([&] { recorder.add("delayed"); });
    auto kept = std::make_shared<WorkItem>([&] { recorder.add("kept"); });
    queue->async(queued);
    queue->asyncAfter(0.01, delayed);
    queue->async(kept);
    queued->cancel();
    delayed->cancel();
    EXPECT_TRUE(queued->isCancelled());
    EXPECT_FALSE(kept->isCancelled());
    gate.open();
    queue->asyncAfter(0.02, [&] { recorder.add("end"); });

    ASSERT_TRUE(this->harness.letRun(recorder.hasAtLeast(2), 0.02));
    EXPECT_EQ(recorder.events(), (Strings{"kept", "end"}));
}

struct Owner {
    std::vector<std::string> seen;
};

TYPED_TEST(RuntimeTest, WeakHopDoesNothingOnceTheOwnerIsGone) {
    auto queue = this->runtime().makeQueue("hops", QualityOfService::utility);
    Recorder recorder;
    Gate gate;
    gate.close(*queue);

    auto kept = std::make_shared<Owner>();
    auto dropped = std::make_shared<Owner>();
    hop(*queue, kept, [&](Owner& owner) {
        owner.seen.push_back("kept");
        recorder.add("kept");
    });
    hop(*queue, std::weak_ptr<Owner>(dropped), [&](Owner&) { recorder.add("dropped"); });
    hopAfter(*queue, 0.01, std::weak_ptr<Owner>(dropped),
             [&](Owner&) { recorder.add("dropped later"); });
    hopAfter(*queue, 0.02, std::weak_ptr<Owner>(kept), [&](Owner&) { recorder.add("end"); });
    dropped.reset();
    gate.open();

    ASSERT_TRUE(this->harness.letRun(recorder.hasAtLeast(2), 0.02));
    EXPECT_EQ(recorder.events(), (Strings{"kept", "end"}));
    EXPECT_EQ(kept->seen, (Strings{"kept"}));
}

TYPED_TEST(RuntimeTest, RepeatingTimerTicksOnItsQueueUntilCancelled) {
    auto queue = this->runtime().makeQueue("ticks", QualityOfService::background);
    std::atomic<int> ticks{0};
    std::atomic<bool> onQueue{true};
    std::shared_ptr<RepeatingTimer> timer;
    std::mutex timerMutex;
    {
        std::lock_guard lock(timerMutex);
        timer = this->runtime().scheduleRepeatingTimer(queue, 0.01, 0.005, [&] {
            onQueue = onQueue && queue->isCurrent();
            if (++ticks == 3) {
                std::lock_guard lock(timerMutex);
                timer->cancel();
            }
        });
    }
    EXPECT_DOUBLE_EQ(timer->interval(), 0.01);
    EXPECT_DOUBLE_EQ(timer->tolerance(), 0.005);
    timer->setTolerance(0.5);
    EXPECT_DOUBLE_EQ(timer->tolerance(), 0.5);

    ASSERT_TRUE(this->harness.letRun([&] { return ticks >= 3; }, 0.05));
    // Give a fourth tick every chance to appear.
    this->harness.letPass(0.05);
    EXPECT_EQ(ticks, 3);
    EXPECT_TRUE(timer->isCancelled());
    EXPECT_TRUE(onQueue);
}

TYPED_TEST(RuntimeTest, InstalledRuntimeIsReachedThroughTheAccessor) {
    ScopedInstall<Runtime> install(this->harness.runtime);
    EXPECT_EQ(&runtime(), &this->runtime());
}

}  // namespace
}  // namespace vorsett
