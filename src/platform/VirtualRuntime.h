#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "platform/Runtime.h"

namespace vorsett {

// A deterministic runtime for tests: every queue runs on the test's thread
// and time is virtual. Nothing runs until the test calls `runUntilIdle` or
// `advance`, and the clock moves only in `advance`, `sleep` and timed waits
// that are not already satisfied.
//
// Order across queues: ready work runs in the order it became ready, over all
// queues together. Work submitted with `async` becomes ready when submitted;
// delayed work becomes ready when the clock reaches its deadline, in deadline
// order and, for equal deadlines, in submission order (all work due at one
// instant becomes ready together). Delayed work whose deadline has already
// come when it is submitted is ready at once, and work made due by a `sleep`
// or timed wait that moved the clock becomes ready at that moment.
//
// The current queue is the queue whose work is running; outside any work the
// test's thread counts as the main thread, so the main queue is current.
// `sync` onto another queue first runs that queue's ready work submitted
// before it, then the work itself, all inline.
class VirtualRuntime final : public Runtime {
  public:
    // `startUptime` is the clock's first reading; the continuous clock starts
    // at the same value and moves with it.
    explicit VirtualRuntime(double startUptime = 1000.0);
    ~VirtualRuntime() override;

    VirtualRuntime(const VirtualRuntime&) = delete;
    VirtualRuntime& operator=(const VirtualRuntime&) = delete;

    std::shared_ptr<SerialQueue> makeQueue(std::string label, QualityOfService qos) override;
    std::shared_ptr<SerialQueue> mainQueue() override;
    double uptime() const override;
    double continuousTime() const override;
    void sleep(double seconds) override;
    std::shared_ptr<RuntimeCondition> makeCondition() override;

    // Runs everything ready now, including work that this work submits and
    // delayed work whose deadline has come, without moving the clock. Answers
    // how many items ran (cancelled items do not count).
    std::size_t runUntilIdle();

    // Moves the clock forward by `seconds`, running each delayed item at its
    // deadline and everything ready in between; ends at the new time with
    // nothing ready. Answers how many items ran.
    std::size_t advance(double seconds);

    // The earliest deadline of delayed work not yet cancelled, if any.
    std::optional<double> nextDeadline() const;

    // True when no work is ready or due now.
    bool isIdle() const;

    // Off by default: a timed wait that is not satisfied moves the clock to its
    // deadline while nothing else runs. On: the other queues go on working
    // during the wait, as they would on real threads. The clock moves from one
    // due item to the next up to the deadline, ready work of every queue that
    // is not running now runs in order, and the wait ends as soon as its
    // predicate holds (so a signal from another queue ends it at that moment).
    void setConcurrentWaits(bool on);

  private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace vorsett
