#include "platform/VirtualRuntime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/RuntimeHarness.h"

namespace vorsett {
namespace {

using Strings = std::vector<std::string>;

class VirtualRuntimeTest : public ::testing::Test {
  protected:
    VirtualRuntime runtime{1000.0};
    std::shared_ptr<SerialQueue> first = runtime.makeQueue("first", QualityOfService::utility);
    std::shared_ptr<SerialQueue> second = runtime.makeQueue("second", QualityOfService::utility);
    test::Recorder recorder;

    std::function<void()> note(std::string name) {
        return [this, name] { recorder.add(name); };
    }
    // Notes the name with the virtual time at which the work ran.
    std::function<void()> noteTime(std::string name) {
        return [this, name] {
            recorder.add(name + "@" + std::to_string(static_cast<int>(runtime.uptime() * 10)));
        };
    }
};

TEST_F(VirtualRuntimeTest, TimeMovesOnlyWhenAsked) {
    first->asyncAfter(1.0, noteTime("delayed"));
    first->async(noteTime("now"));
    EXPECT_EQ(runtime.uptime(), 1000.0);
    EXPECT_EQ(recorder.size(), 0u) << "nothing runs before the test asks";

    EXPECT_EQ(runtime.runUntilIdle(), 1u);
    EXPECT_EQ(runtime.uptime(), 1000.0);
    EXPECT_EQ(runtime.nextDeadline(), 1001.0);

    EXPECT_EQ(runtime.advance(0.5), 0u);
    EXPECT_EQ(runtime.uptime(), 1000.5);
    EXPECT_EQ(runtime.continuousTime(), 1000.5);

    EXPECT_EQ(runtime.advance(0.5), 1u);
    EXPECT_EQ(runtime.uptime(), 1001.0);
    EXPECT_EQ(recorder.events(), (Strings{"now@10000", "delayed@10010"}));
    EXPECT_EQ(runtime.nextDeadline(), std::nullopt);
    EXPECT_TRUE(runtime.isIdle());
}

TEST_F(VirtualRuntimeTest, DelayedWorkRunsAtItsDeadlineAcrossQueues) {
    first->asyncAfter(2.0, noteTime("first-2s"));
    second->asyncAfter(1.0, [this] {
        recorder.add("second-1s@" + std::to_string(static_cast<int>(runtime.uptime() * 10)));
        // Work queued at a deadline runs at that time, before later deadlines.
        first->async(noteTime("follow-up"));
    });
    first->asyncAfter(1.0, noteTime("first-1s"));
    second->asyncAfter(0.0, noteTime("zero-delay"));
    second->asyncAfter(-3.0, noteTime("negative-delay"));

    runtime.advance(5.0);
    EXPECT_EQ(recorder.events(),
              (Strings{"zero-delay@10000", "negative-delay@10000", "second-1s@10010",
                       "first-1s@10010", "follow-up@10010", "first-2s@10020"}));
    EXPECT_EQ(runtime.uptime(), 1005.0);
}

TEST_F(VirtualRuntimeTest, ReadyWorkRunsInGlobalSubmissionOrder) {
    first->async(note("a1"));
    second->async([this] {
        recorder.add("b1");
        first->async(note("a3"));
    });
    first->async(note("a2"));
    runtime.mainQueue()->async(note("m1"));

    EXPECT_EQ(runtime.runUntilIdle(), 5u);
    EXPECT_EQ(recorder.events(), (Strings{"a1", "b1", "a2", "m1", "a3"}));
}

TEST_F(VirtualRuntimeTest, SyncRunsOnlyTheTargetsEarlierWorkFirst) {
    second->async(note("b-earlier"));
    first->async([this] {
        recorder.add("a-start");
        second->sync([this] {
            recorder.add(std::string("inside:") + (second->isCurrent() ? "B" : "-") +
                         (first->isCurrent() ? "A" : "-"));
            second->async(note("b-after-sync"));
        });
        recorder.add(std::string("back:") + (first->isCurrent() ? "A" : "-"));
    });
    second->async(note("b-before-sync"));
    first->async(note("a-later"));

    runtime.runUntilIdle();
    ASSERT_EQ(recorder.events(), (Strings{"b-earlier", "a-start", "b-before-sync", "inside:B-",
                                          "back:A", "a-later", "b-after-sync"}));

    // From the test's thread (the main queue) the same holds, and nothing else runs.
    first->async(note("a-pending"));
    second->async(note("b-pending"));
    EXPECT_EQ(second->syncValue([] { return 7; }), 7);
    EXPECT_EQ(recorder.events().back(), "b-pending");
    EXPECT_FALSE(runtime.isIdle());
    runtime.runUntilIdle();
    EXPECT_EQ(recorder.events().back(), "a-pending");
}

TEST_F(VirtualRuntimeTest, TimedWaitReturnsAtOnceWhenSatisfiedAndOtherwiseAtItsDeadline) {
    auto condition = runtime.makeCondition();
    second->asyncAfter(0.5, noteTime("due-during-wait"));

    first->async([&] {
        condition->signal();
        recorder.add(condition->waitForSignal(runtime.uptime() + 2.0) ? "signalled" : "timeout");
        recorder.add("at:" + std::to_string(static_cast<int>(runtime.uptime() * 10)));

        condition->reset();
        recorder.add(condition->waitForSignal(runtime.uptime() + 2.0) ? "signalled" : "timeout");
        recorder.add("at:" + std::to_string(static_cast<int>(runtime.uptime() * 10)));

        // A deadline already past never moves the clock back.
        recorder.add(condition->waitUntil(900.0, [] { return false; }) ? "true" : "false");
        recorder.add("at:" + std::to_string(static_cast<int>(runtime.uptime() * 10)));
    });
    runtime.runUntilIdle();
    // The delayed work fell due while the worker waited and ran right after it.
    EXPECT_EQ(recorder.events(), (Strings{"signalled", "at:10000", "timeout", "at:10020", "false",
                                          "at:10020", "due-during-wait@10020"}));
    EXPECT_EQ(runtime.uptime(), 1002.0);
}

TEST_F(VirtualRuntimeTest, ConcurrentWaitLetsOtherQueuesRunAndEndsWhenTheyChangeThePredicate) {
    runtime.setConcurrentWaits(true);
    auto condition = runtime.makeCondition();
    int generation = 0;
    // The first queue's own later work must wait for the waiter to finish.
    first->async([&] {
        second->asyncAfter(0.5, noteTime("other-early"));
        second->asyncAfter(1.0, [&] {
            recorder.add("newer");
            condition->broadcast([&] { generation = 1; });
        });
        second->asyncAfter(3.0, noteTime("other-late"));
        first->async(noteTime("own-later"));
        const bool ended =
            condition->waitUntil(runtime.uptime() + 2.0, [&] { return generation == 1; });
        recorder.add(ended ? "ended-by-signal" : "timeout");
        recorder.add("at:" + std::to_string(static_cast<int>(runtime.uptime() * 10)));

        // Nothing due before the deadline: the wait ends there, the later work waits.
        const bool secondWait =
            condition->waitUntil(runtime.uptime() + 0.5, [&] { return generation == 2; });
        recorder.add(secondWait ? "ended-by-signal" : "timeout");
        recorder.add("at:" + std::to_string(static_cast<int>(runtime.uptime() * 10)));
    });
    runtime.runUntilIdle();
    ASSERT_EQ(recorder.events(), (Strings{"other-early@10005", "newer", "ended-by-signal",
                                          "at:10010", "timeout", "at:10015", "own-later@10015"}));
    runtime.advance(5.0);
    EXPECT_EQ(recorder.events().back(), "other-late@10030");
}

TEST_F(VirtualRuntimeTest, PredicateWaitSeesStateChangedUnderTheLock) {
    auto condition = runtime.makeCondition();
    int generation = 0;
    condition->broadcast([&] { generation = 1; });
    EXPECT_TRUE(condition->waitUntil(runtime.uptime() + 0.02, [&] { return generation == 1; }));
    EXPECT_EQ(runtime.uptime(), 1000.0);
    EXPECT_FALSE(condition->waitUntil(runtime.uptime() + 0.02, [&] { return generation == 2; }));
    EXPECT_EQ(runtime.uptime(), 1000.02);
}

TEST_F(VirtualRuntimeTest, SleepMovesTheClock) {
    second->asyncAfter(1.0, noteTime("due"));
    first->async([this] {
        runtime.sleep(1.5);
        recorder.add("slept");
    });
    runtime.runUntilIdle();
    EXPECT_EQ(recorder.events(), (Strings{"slept", "due@10015"}));
}

TEST_F(VirtualRuntimeTest, RepeatingTimerKeepsItsGridAndSkipsMissedTicks) {
    int count = 0;
    auto timer = runtime.scheduleRepeatingTimer(first, 1.0, 0.5, [&] {
        recorder.add(std::to_string(static_cast<int>(runtime.uptime() * 10)));
        // The first tick overruns past the next two grid times.
        if (++count == 1) {
            runtime.sleep(2.5);
        }
    });
    runtime.advance(5.0);
    // The tick due at 1002 runs once, late, when the overrun ends; the ticks
    // missed meanwhile are dropped and the grid resumes.
    EXPECT_EQ(recorder.events(), (Strings{"10010", "10035", "10040", "10050"}));
    EXPECT_EQ(runtime.nextDeadline(), 1006.0);

    timer->cancel();
    runtime.advance(5.0);
    EXPECT_EQ(recorder.size(), 4u);
    EXPECT_EQ(runtime.nextDeadline(), std::nullopt);
}

TEST(VirtualRuntimeLifetimeTest, DestroyingTheRuntimeDropsWorkAndLeavesQueuesInert) {
    auto owner = std::make_shared<int>(1);
    std::shared_ptr<SerialQueue> queue;
    {
        VirtualRuntime runtime;
        queue = runtime.makeQueue("outlives", QualityOfService::utility);
        queue->async([owner] {});
        queue->asyncAfter(10, [owner] {});
        auto timer = runtime.scheduleRepeatingTimer(queue, 1, 0, [owner] {});
        EXPECT_EQ(owner.use_count(), 4);
    }
    EXPECT_EQ(owner.use_count(), 1);

    bool ran = false;
    queue->async([&] { ran = true; });
    queue->sync([&] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_FALSE(queue->isCurrent());
}

}  // namespace
}  // namespace vorsett
