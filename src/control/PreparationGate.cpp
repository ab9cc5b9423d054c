#include "control/PreparationGate.h"

#include <cassert>

namespace vorsett {

void PreparationGate::checkInvariant() const {
    assert(!(running_ && ready_) && "a running preparation is not ready");
}

std::optional<std::int64_t> PreparationGate::begin() {
    if (running_ || ready_) {
        return std::nullopt;
    }
    generation_ += 1;
    running_ = true;
    spent_ = false;
    checkInvariant();
    return generation_;
}

std::vector<std::function<void()>> PreparationGate::finish(std::int64_t generation) {
    if (generation != generation_) {
        return {};
    }
    running_ = false;
    std::vector<std::function<void()>> callbacks = std::move(callbacks_);
    callbacks_.clear();
    ready_ = callbacks.empty() && !spent_;
    spent_ = false;
    checkInvariant();
    return callbacks;
}

void PreparationGate::reset() {
    generation_ += 1;
    running_ = false;
    ready_ = false;
    spent_ = false;
    callbacks_.clear();
    actions_.clear();
}

void PreparationGate::setReady(bool ready) {
    assert(!(ready && running_) && "a running preparation is not ready");
    ready_ = ready && !running_;
    checkInvariant();
}

bool PreparationGate::takeReady() {
    if (!ready_) {
        return false;
    }
    ready_ = false;
    return true;
}

void PreparationGate::spendRunning() {
    assert(running_ && "only a running preparation can be spent");
    spent_ = running_;
}

void PreparationGate::addCallback(std::function<void()> callback) {
    callbacks_.push_back(std::move(callback));
}

bool PreparationGate::enqueue(const PendingSessionAction& action) {
    if (!isAwaited()) {
        return false;
    }
    actions_.push_back(action);
    return true;
}

std::vector<PendingSessionAction> PreparationGate::takeActions() {
    std::vector<PendingSessionAction> actions = std::move(actions_);
    actions_.clear();
    return actions;
}

}  // namespace vorsett
