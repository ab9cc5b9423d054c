#include "previews/ShareableContentState.h"

#include <algorithm>
#include <utility>

namespace vorsett {

ShareableContentState::RequestOutcome ShareableContentState::request(
    const std::set<WindowNumber>& scope, ScreenWindowsCallback callback, double now) {
    RequestOutcome outcome;
    metadataScope_.insert(scope.begin(), scope.end());
    if (cachedScreenWindows_ &&
        std::includes(cachedScreenWindowIdentifiers_.begin(), cachedScreenWindowIdentifiers_.end(),
                      scope.begin(), scope.end())) {
        outcome.cached = cachedScreenWindows_;
        return outcome;
    }
    // Only the newest request waits; an older one simply never hears back.
    contentCallback_ = std::move(callback);
    if (enumerationStartedAt_) {
        if (now - *enumerationStartedAt_ > stallReportDelay && !enumerationStallReported_) {
            enumerationStallReported_ = true;
            outcome.reportStall = true;
        }
        return outcome;
    }
    enumerationStartedAt_ = now;
    enumerationStallReported_ = false;
    outcome.enumerationToken = contentGeneration_;
    return outcome;
}

ShareableContentState::FinishOutcome ShareableContentState::finish(
    std::uint64_t token, std::optional<ScreenWindows> windows, double now) {
    FinishOutcome outcome;
    enumerationStartedAt_.reset();
    if (token != contentGeneration_) {
        // A reset came after this enumeration started: its windows may be
        // stale, so a waiting request gets a fresh enumeration instead.
        if (contentCallback_) {
            enumerationStartedAt_ = now;
            outcome.restartToken = contentGeneration_;
        }
        return outcome;
    }
    if (windows) {
        ScreenWindows restricted;
        for (const auto& [number, window] : *windows) {
            if (metadataScope_.count(number) > 0) {
                restricted.emplace(number, window);
            }
        }
        cachedScreenWindows_ = std::move(restricted);
        cachedScreenWindowIdentifiers_ = metadataScope_;
    } else {
        cachedScreenWindows_.reset();
        cachedScreenWindowIdentifiers_.clear();
    }
    if (contentCallback_) {
        outcome.deliverTo = std::exchange(contentCallback_, nullptr);
        outcome.windows = cachedScreenWindows_;
    }
    return outcome;
}

void ShareableContentState::forgetWindow(WindowNumber window) {
    cachedScreenWindowIdentifiers_.erase(window);
    if (cachedScreenWindows_) {
        cachedScreenWindows_->erase(window);
    }
}

void ShareableContentState::reset() {
    ++contentGeneration_;
    cachedScreenWindows_.reset();
    cachedScreenWindowIdentifiers_.clear();
    metadataScope_.clear();
    contentCallback_ = nullptr;
}

}  // namespace vorsett
