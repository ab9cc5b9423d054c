#pragma once

#include <cstdint>
#include <functional>

namespace vorsett {

// Judges from the sentinel panel whether the system keeps the program's
// windows off screen. A block starts at the second consecutive off-screen
// reading and ends at the first on-screen one; readings taken while the
// screen is locked count for nothing. Main queue.
class ScreenTimeOverlayBlock {
  public:
    static constexpr std::int64_t offScreenReadsToStart = 2;

    ScreenTimeOverlayBlock(std::function<bool()> sentinelIsOnScreen,
                           std::function<void()> orderSentinelIn,
                           std::function<bool()> screenIsLocked);

    // Takes one reading; answers whether `isActive` changed.
    bool update();
    void orderSentinelIn() { orderSentinelIn_(); }
    bool isActive() const { return isActive_; }

  private:
    bool isActive_ = false;
    std::function<bool()> sentinelIsOnScreen_;
    std::function<void()> orderSentinelIn_;
    std::function<bool()> screenIsLocked_;
    std::int64_t offScreenReads_ = 0;
};

}  // namespace vorsett
