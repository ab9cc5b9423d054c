#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/Runtime.h"

namespace vorsett {

// The runtime on real threads: every serial queue made by `makeQueue` has a
// thread of its own, where its delayed work waits too; the main queue's
// delayed work waits on a timer thread, or on the host loop's timers when the
// host takes them (see `setMainTimerHandler`). The main queue
// has no thread: the thread that constructed the runtime is the main thread
// and a host loop drives the main queue there, either the plain loop below
// (`runMainLoop`, `runMainUntil`, `runMainFor`) or another event loop that
// installs a wake handler and calls `drainMainQueue` when woken.
//
// `mainQueue()->isCurrent()` is true on the main thread. Destroying the
// runtime (on the main thread) drops work that has not started, releases
// anyone blocked in `sync` on it, and joins every thread it started;
// `shutDown` does the same earlier.
class ThreadRuntime final : public Runtime {
  public:
    ThreadRuntime();
    ~ThreadRuntime() override;

    ThreadRuntime(const ThreadRuntime&) = delete;
    ThreadRuntime& operator=(const ThreadRuntime&) = delete;

    std::shared_ptr<SerialQueue> makeQueue(std::string label, QualityOfService qos) override;
    std::shared_ptr<SerialQueue> mainQueue() override;
    double uptime() const override;
    double continuousTime() const override;
    void sleep(double seconds) override;
    std::shared_ptr<RuntimeCondition> makeCondition() override;

    // Stops every queue, the main one too: work not yet started is dropped,
    // work submitted later is ignored, and the call returns once the work
    // that had started has finished and every thread has ended. A program
    // calls it before taking down the services its workers use, so that no
    // worker outlives them. Main thread only; a second call does nothing.
    void shutDown();

    // Runs main-queue work on the calling (main) thread until `stopMainLoop`.
    void runMainLoop();

    // Runs main-queue work until `done` answers true or `timeoutSeconds`
    // passed; answers `done()`. `done` is checked after every item and at
    // least every few milliseconds, so it may watch state set by workers.
    bool runMainUntil(const std::function<bool()>& done, double timeoutSeconds);

    // Runs main-queue work for `seconds`.
    void runMainFor(double seconds);

    // Makes the running main loop return after its current item; any thread.
    // A stop requested while no loop runs ends the next loop at once.
    void stopMainLoop();

    // Called, on any thread, whenever main-queue work becomes ready (submitted
    // or its delay elapsed). A host event loop uses it to schedule a call to
    // `drainMainQueue` on the main thread; it must not run work itself.
    void setMainWakeHandler(std::function<void()> wake);

    // Runs the main-queue work that is ready now (not work it submits in
    // turn; that wakes the host again). Main thread only.
    void drainMainQueue();

    // A host event loop may keep the main queue's delayed work on timers of
    // its own, so that an idle program's main-queue timers wake the main
    // thread alone and never the runtime's timer thread. While a handler is
    // installed, it is called (on any thread) with the earliest deadline, in
    // seconds of uptime, whenever that deadline moves earlier; the host then
    // calls `fireMainTimers` on the main thread once the deadline has passed.
    // Removing the handler hands the waiting work back to the timer thread.
    void setMainTimerHandler(std::function<void(double deadline)> arm);
    // Moves the delayed main-queue work that is due into the main queue and
    // answers the next deadline, if any. Main thread only.
    std::optional<double> fireMainTimers();

  private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace vorsett
