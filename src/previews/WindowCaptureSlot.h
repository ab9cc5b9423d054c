#pragma once

#include <functional>
#include <optional>
#include <utility>

#include "platform/Confinement.h"
#include "platform/Runtime.h"

namespace vorsett {

// One window screenshot at a time, with at most one more parked behind it:
// a newer step replaces the parked one, since only the newest selection is
// worth capturing. Confined to the preview queue.
class WindowCaptureSlot {
  public:
    using Step = std::function<void()>;

    explicit WindowCaptureSlot(SerialQueue& queue) : queue_(queue) {}

    // Runs `step` now when the slot is free; otherwise parks it, dropping the
    // step parked before.
    void runOrPark(Step step) {
        VORSETT_ASSERT_ON_QUEUE(queue_);
        if (inFlight_) {
            parked_ = std::move(step);
            return;
        }
        inFlight_ = true;
        step();
    }

    // The running capture is done: the parked step, if any, runs next.
    void finish() {
        VORSETT_ASSERT_ON_QUEUE(queue_);
        inFlight_ = false;
        if (parked_) {
            Step next = std::exchange(parked_, nullptr);
            inFlight_ = true;
            next();
        }
    }

    void dropParked() {
        VORSETT_ASSERT_ON_QUEUE(queue_);
        parked_ = nullptr;
    }

    bool isInFlight() const { return inFlight_; }
    bool hasParked() const { return static_cast<bool>(parked_); }

  private:
    SerialQueue& queue_;
    bool inFlight_ = false;
    Step parked_;
};

}  // namespace vorsett
