#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/Runtime.h"

namespace vorsett {

// When the tracker's next refresh slice runs, and whether refreshing is suspended.
//
// At most one armed timer is live: arming a new deadline, cancelling and suspending each move
// the generation on, and a timer that fires with an older generation does nothing. The timer
// so silenced is cancelled too, so that its queue lets go of it rather than waking for it. A
// deadline is never moved later; a later request is absorbed by the earlier one. Confined to
// the tracker queue, like the tracker that owns it.
class RefreshSchedule {
  public:
    std::optional<double> deadline() const { return deadline_; }
    uint64_t generation() const { return generation_; }
    bool needsFollowUpRefresh() const { return needsFollowUpRefresh_; }
    bool isSuspended() const { return suspended_; }
    // Until when a wake or unlock holds windows that fresh queries miss.
    std::optional<double> wakeRecoveryUntil() const { return wakeRecoveryUntil_; }

    // Arms `deadline` unless an earlier or equal one is armed; answers the generation the new
    // timer must carry, or nothing when the request is absorbed.
    std::optional<uint64_t> arm(double deadline) {
        if (deadline_ && !(deadline < *deadline_)) {
            return std::nullopt;
        }
        deadline_ = deadline;
        generation_ += 1;
        return generation_;
    }

    // The work that runs the timer of the generation `arm` answered last.
    void holdTimer(std::shared_ptr<WorkItem> timer) {
        cancelTimer();
        timer_ = std::move(timer);
    }

    // A timer of `generation` fired: true when it is the live one, whose deadline then ends.
    bool fire(uint64_t generation) {
        if (generation != generation_) {
            return false;
        }
        deadline_.reset();
        timer_.reset();
        return true;
    }

    // Silences every armed timer.
    void cancel() {
        generation_ += 1;
        deadline_.reset();
        cancelTimer();
    }

    // Something asked for a refresh: the next one to begin runs in full, rather than only
    // confirming from the window list that nothing changed.
    void requestRefresh() { refreshRequested_ = true; }
    bool isRefreshRequested() const { return refreshRequested_; }
    // Answers whether a refresh was asked for since the last one began, and forgets it.
    bool takeRefreshRequest() {
        bool requested = refreshRequested_;
        refreshRequested_ = false;
        return requested;
    }

    // A refresh was asked for while one runs: another follows it at once.
    void requestFollowUpRefresh() { needsFollowUpRefresh_ = true; }
    // Answers whether a follow-up was asked for, and forgets it.
    bool takeFollowUpRefresh() {
        bool needed = needsFollowUpRefresh_;
        needsFollowUpRefresh_ = false;
        return needed;
    }

    // Suspends refreshing: cancels the armed timer, the follow-up and the recovery window.
    void suspend() {
        suspended_ = true;
        cancel();
        needsFollowUpRefresh_ = false;
        wakeRecoveryUntil_.reset();
    }
    void setSuspended(bool suspended) { suspended_ = suspended; }

    void beginWakeRecovery(double until) { wakeRecoveryUntil_ = until; }
    // Ends the recovery window when it is over at `now`; true when it ended now.
    bool endWakeRecoveryIfOver(double now) {
        if (wakeRecoveryUntil_ && now >= *wakeRecoveryUntil_) {
            wakeRecoveryUntil_.reset();
            return true;
        }
        return false;
    }
    void endWakeRecovery() { wakeRecoveryUntil_.reset(); }

  private:
    void cancelTimer() {
        if (timer_) {
            timer_->cancel();
            timer_.reset();
        }
    }

    std::optional<double> deadline_;
    std::shared_ptr<WorkItem> timer_;
    uint64_t generation_ = 0;
    bool needsFollowUpRefresh_ = false;
    bool refreshRequested_ = false;
    bool suspended_ = false;
    std::optional<double> wakeRecoveryUntil_;
};

}  // namespace vorsett
