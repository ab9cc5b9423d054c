#include "platform/x11/AtspiOwedAnswers.h"

#include <algorithm>

namespace vorsett {

void AtspiOwedAnswers::sent(double at, std::size_t count) {
    for (std::size_t index = 0; index < count; ++index) {
        pendingSince_.insert(at);
    }
}

void AtspiOwedAnswers::answered(double sentAt, double at, bool timedOut) {
    if (auto pending = pendingSince_.find(sentAt); pending != pendingSince_.end()) {
        pendingSince_.erase(pending);
    }
    silent_ = timedOut;
    missed_ = missed_ || timedOut;
    if (!timedOut) {
        lastAnswerAt_ = std::max(lastAnswerAt_, at);
    }
}

bool AtspiOwedAnswers::isStalled(double now) const {
    if (silent_) {
        return true;
    }
    if (pendingSince_.empty()) {
        return false;
    }
    const double waitingSince = std::max(*pendingSince_.begin(), lastAnswerAt_);
    return now - waitingSince > limit_;
}

}  // namespace vorsett
