#pragma once

#include <memory>
#include <mutex>

#include "platform/x11/X11EventTap.h"

namespace vorsett {

// The tap whose last key time activations carry (the window manager weighs
// it against focus stealing); read on the activator's queue while the main
// queue sets or replaces it.
class X11KeyTimeSource {
  public:
    void set(std::shared_ptr<X11EventTap> tap) {
        std::lock_guard lock(mutex_);
        tap_ = std::move(tap);
    }
    xcb_timestamp_t time() {
        std::lock_guard lock(mutex_);
        return tap_ ? tap_->lastKeyTime() : XCB_CURRENT_TIME;
    }

  private:
    std::mutex mutex_;
    std::shared_ptr<X11EventTap> tap_;
};

}  // namespace vorsett
