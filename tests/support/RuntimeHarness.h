#pragma once

#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ThreadRuntime.h"
#include "platform/VirtualRuntime.h"

namespace vorsett::test {

// Thread-safe list of what happened, in order.
class Recorder {
  public:
    void add(std::string event) {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
    }
    std::vector<std::string> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return events_.size();
    }
    std::function<bool()> hasAtLeast(std::size_t count) const {
        return [this, count] { return size() >= count; };
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> events_;
};

// Holds a queue busy until released, so a test can change things (cancel,
// drop owners) while work is certainly still waiting. Virtual queues never
// run on their own, so there the gate only matters in that it must be opened
// before the runtime is driven.
class Gate {
  public:
    void close(SerialQueue& queue) {
        auto opened = opened_.get_future().share();
        queue.async([opened] { opened.wait(); });
    }
    void open() { opened_.set_value(); }

  private:
    std::promise<void> opened_;
};

// Drives a virtual runtime: `letRun` runs what is due within `seconds` of
// virtual time and answers `done`.
struct VirtualHarness {
    std::shared_ptr<VirtualRuntime> runtime = std::make_shared<VirtualRuntime>();

    bool letRun(const std::function<bool()>& done, double seconds = 0) {
        runtime->advance(seconds);
        return done();
    }
    // Lets `seconds` pass, running whatever falls due.
    void letPass(double seconds) { runtime->advance(seconds); }
};

// Drives a thread runtime's main loop until `done`, with a generous limit
// so that a fault fails the test instead of hanging it.
struct ThreadHarness {
    std::shared_ptr<ThreadRuntime> runtime = std::make_shared<ThreadRuntime>();

    ThreadHarness() = default;
    ThreadHarness(const ThreadHarness&) = delete;
    ThreadHarness& operator=(const ThreadHarness&) = delete;
    // Work that finishes on another thread after the test body may still
    // hold the runtime; the runtime must end on this thread, so let that work
    // let go first (bounded, so a leak fails loudly instead of hanging).
    ~ThreadHarness() {
        for (int turn = 0; turn < 2000 && runtime.use_count() > 1; ++turn) {
            runtime->runMainFor(0.005);
        }
    }

    bool letRun(const std::function<bool()>& done, double seconds = 0) {
        return runtime->runMainUntil(done, seconds + 10.0);
    }
    void letPass(double seconds) { runtime->runMainFor(seconds); }
};

}  // namespace vorsett::test
