#include "platform/sim/SimulatedScreens.h"

#include <algorithm>

namespace vorsett {

Screen SimulatedScreens::screen(const Rect& frame, double topBarHeight, double scale) {
    Screen result;
    result.frame = frame;
    result.visibleFrame = Rect{frame.minX(), frame.minY(), frame.width(),
                               std::max(0.0, frame.height() - topBarHeight)};
    result.backingScaleFactor = scale;
    return result;
}

void SimulatedScreens::setScreens(std::vector<Screen> screens) {
    std::lock_guard lock(mutex_);
    screens_ = std::move(screens);
}

void SimulatedScreens::setMainScreenIndex(std::optional<std::size_t> index) {
    std::lock_guard lock(mutex_);
    mainIndex_ = index;
}

std::vector<Screen> SimulatedScreens::screens() const {
    std::lock_guard lock(mutex_);
    return screens_;
}

std::optional<Screen> SimulatedScreens::mainScreen() const {
    std::lock_guard lock(mutex_);
    if (screens_.empty()) {
        return std::nullopt;
    }
    if (mainIndex_ && *mainIndex_ < screens_.size()) {
        return screens_[*mainIndex_];
    }
    return screens_.front();
}

}  // namespace vorsett
