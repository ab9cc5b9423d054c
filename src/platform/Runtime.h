#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/Installed.h"

namespace vorsett {

// How urgent a queue's work is. Kept as data: the runtimes record it and report
// it back, they do not schedule by it.
enum class QualityOfService {
    userInteractive,
    userInitiated,
    defaultLevel,  // the system's default level
    utility,
    background,
};

// A unit of work that can be cancelled before it starts. Submitting the same
// item to a queue (now or delayed) and cancelling it later guarantees that it
// never runs, whether it is still waiting in a queue or waiting for its delay.
// Cancelling does not interrupt an item that has already started.
class WorkItem {
  public:
    explicit WorkItem(std::function<void()> work) : work_(std::move(work)) {}

    // Marks the item cancelled; any thread.
    void cancel() { cancelled_.store(true, std::memory_order_release); }
    bool isCancelled() const { return cancelled_.load(std::memory_order_acquire); }

    // Runs the work on the calling thread unless the item is cancelled; answers
    // whether it ran. Queues call this; callers may too.
    bool perform() {
        if (isCancelled()) {
            return false;
        }
        if (work_) {
            work_();
        }
        return true;
    }

  private:
    std::function<void()> work_;
    std::atomic<bool> cancelled_{false};
};

class RepeatingTimer;

// A serial queue: its work runs one item at a time, in the order submitted
// (delayed work in deadline order, equal deadlines in submission order).
// Queues come from `Runtime::makeQueue` or `Runtime::mainQueue` and are shared
// handles: work submitted keeps its queue alive until it has run or the
// runtime shuts down.
class SerialQueue : public std::enable_shared_from_this<SerialQueue> {
  public:
    virtual ~SerialQueue() = default;

    virtual const std::string& label() const = 0;
    virtual QualityOfService qualityOfService() const = 0;

    // Submits work to run later on this queue and returns at once.
    virtual void async(std::shared_ptr<WorkItem> item) = 0;
    void async(std::function<void()> work) { async(std::make_shared<WorkItem>(std::move(work))); }

    // Submits work to run on this queue once `seconds` have passed on the
    // runtime's uptime clock. Negative or NaN delays count as zero.
    virtual void asyncAfter(double seconds, std::shared_ptr<WorkItem> item) = 0;
    void asyncAfter(double seconds, std::function<void()> work) {
        asyncAfter(seconds, std::make_shared<WorkItem>(std::move(work)));
    }

    // Runs `work` on this queue and returns when it has run. Runs it inline
    // when the caller is already on this queue (so it never deadlocks on
    // itself); otherwise it waits behind the work submitted before it. Syncing
    // from queue A to B while B syncs to A deadlocks, as with any lock.
    virtual void sync(std::function<void()> work) = 0;

    // `sync` that hands back the work's result. Should the runtime shut down
    // before the work ran, the result is a value-initialised R.
    template <class F, class R = std::invoke_result_t<F&>>
    requires(!std::is_void_v<R>) R syncValue(F work) {
        std::optional<R> result;
        sync([&] { result.emplace(work()); });
        return result ? std::move(*result) : R{};
    }

    // True while the calling code runs as this queue's work (for the main
    // queue: on the main thread; see the runtimes for details).
    virtual bool isCurrent() const = 0;
};

// A timer that runs its work on a queue every `interval` seconds until it is
// cancelled. The runtime keeps a scheduled timer alive until it is cancelled
// or the runtime shuts down; dropping the handle does not stop it, so hold the
// handle (or cancel from inside the work) and capture owners weakly.
//
// The first tick is one interval after scheduling and later ticks keep to
// that grid. Ticks missed while the queue was busy collapse into one late
// tick, after which the timer continues at the next grid time still ahead.
class RepeatingTimer {
  public:
    virtual ~RepeatingTimer() = default;

    // Stops the timer; a tick not yet started never runs. Any thread.
    virtual void cancel() = 0;
    virtual bool isCancelled() const = 0;

    virtual double interval() const = 0;
    // How late a tick may run, kept as data for the host; never used to
    // shift ticks.
    virtual double tolerance() const = 0;
    virtual void setTolerance(double seconds) = 0;
};

// A condition for a worker that waits for a signal or a newer request, with a
// deadline on the runtime's uptime clock. It guards the state its users share
// with its own lock: change that state in `broadcast`, read it in `withLock`
// or in the predicate of `waitUntil`.
//
// In a virtual runtime nothing can change while a wait is in progress, so a
// wait whose predicate already holds returns at once and any other wait moves
// the virtual clock to its deadline and returns.
class RuntimeCondition {
  public:
    virtual ~RuntimeCondition() = default;

    // Runs `change` (if any) under the lock, then wakes every waiter.
    virtual void broadcast(const std::function<void()>& change = {}) = 0;

    // Runs `body` under the lock.
    virtual void withLock(const std::function<void()>& body) = 0;

    // Waits until `satisfied` (evaluated under the lock) holds or the uptime
    // clock reaches `deadline`; answers the predicate's last value. Wake-ups
    // before the deadline that leave the predicate false keep waiting.
    virtual bool waitUntil(double deadline, const std::function<bool()>& satisfied) = 0;

    // A simple latch on top of the above, for one-shot confirmations.
    void signal() {
        broadcast([this] { signalled_ = true; });
    }
    void reset() {
        withLock([this] { signalled_ = false; });
    }
    bool isSignalled() {
        bool value = false;
        withLock([&] { value = signalled_; });
        return value;
    }
    // Waits until signalled or the deadline; answers whether it was signalled.
    bool waitForSignal(double deadline) {
        return waitUntil(deadline, [this] { return signalled_; });
    }

  private:
    bool signalled_ = false;
};

// The process's queues, clocks and waiting: the one place code gets time from
// and blocks on. `ThreadRuntime` runs on real threads, `VirtualRuntime` runs
// every queue on the test's thread in virtual time.
class Runtime {
  public:
    virtual ~Runtime() = default;

    // A new serial queue with its own label and quality of service.
    virtual std::shared_ptr<SerialQueue> makeQueue(std::string label, QualityOfService qos) = 0;

    // The one main queue of this runtime (label "main", user-interactive).
    virtual std::shared_ptr<SerialQueue> mainQueue() = 0;

    // Seconds since boot, not counting time the machine slept; monotonic.
    // Every time stamp, delay and deadline in the program uses this clock.
    virtual double uptime() const = 0;

    // Seconds on a monotonic clock that keeps counting while the machine
    // sleeps.
    virtual double continuousTime() const = 0;

    // Blocks the calling worker for `seconds` (never call it on the main
    // queue). Virtually: moves the clock forward by `seconds` at once.
    virtual void sleep(double seconds) = 0;

    // A new condition for timed waits (see `RuntimeCondition`).
    virtual std::shared_ptr<RuntimeCondition> makeCondition() = 0;

    // Schedules `tick` on `queue` every `interval` seconds (at least 0.1 ms)
    // until the timer is cancelled.
    std::shared_ptr<RepeatingTimer> scheduleRepeatingTimer(std::shared_ptr<SerialQueue> queue,
                                                           double interval, double tolerance,
                                                           std::function<void()> tick);
};

// The installed runtime.
inline Runtime& runtime() {
    return Installed<Runtime>::get();
}

// Runs `work(owner)` on `queue` later, as long as the owner still exists then;
// once the owner is gone the work does nothing. The owner is held weakly while
// waiting and strongly while the work runs.
template <class Owner, class F>
void hop(SerialQueue& queue, std::weak_ptr<Owner> owner, F work) {
    queue.async([owner = std::move(owner), work = std::move(work)]() mutable {
        if (std::shared_ptr<Owner> strong = owner.lock()) {
            work(*strong);
        }
    });
}

// `hop` taking the owner's shared pointer for convenience; still held weakly.
template <class Owner, class F>
void hop(SerialQueue& queue, const std::shared_ptr<Owner>& owner, F work) {
    hop(queue, std::weak_ptr<Owner>(owner), std::move(work));
}

// `hop` after a delay of `seconds`.
template <class Owner, class F>
void hopAfter(SerialQueue& queue, double seconds, std::weak_ptr<Owner> owner, F work) {
    queue.asyncAfter(seconds, [owner = std::move(owner), work = std::move(work)]() mutable {
        if (std::shared_ptr<Owner> strong = owner.lock()) {
            work(*strong);
        }
    });
}

}  // namespace vorsett
