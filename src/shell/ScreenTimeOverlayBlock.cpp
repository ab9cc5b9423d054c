#include "shell/ScreenTimeOverlayBlock.h"

#include <utility>

namespace vorsett {

ScreenTimeOverlayBlock::ScreenTimeOverlayBlock(std::function<bool()> sentinelIsOnScreen,
                                               std::function<void()> orderSentinelIn,
                                               std::function<bool()> screenIsLocked)
    : sentinelIsOnScreen_(std::move(sentinelIsOnScreen)),
      orderSentinelIn_(std::move(orderSentinelIn)),
      screenIsLocked_(std::move(screenIsLocked)) {}

bool ScreenTimeOverlayBlock::update() {
    // A locked screen hides every window; that says nothing about a block.
    if (screenIsLocked_()) {
        offScreenReads_ = 0;
        return false;
    }
    if (sentinelIsOnScreen_()) {
        offScreenReads_ = 0;
        if (isActive_) {
            isActive_ = false;
            return true;
        }
        return false;
    }
    offScreenReads_ += 1;
    orderSentinelIn_();
    if (!isActive_ && offScreenReads_ >= offScreenReadsToStart) {
        isActive_ = true;
        return true;
    }
    return false;
}

}  // namespace vorsett
