#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "control/PendingSessionAction.h"

namespace vorsett {

// The switch snapshot that must be taken before a session can start, and the
// commands that arrive while it is taken. A preparation is running, or ready
// (finished with nobody waiting, so it serves the next open request), or
// neither; never running and ready at once. Main queue only.
class PreparationGate {
  public:
    // Starts a preparation unless one is running or ready; the generation to
    // hand back to `finish`, or none when nothing started.
    std::optional<std::int64_t> begin();
    // Ends the preparation of `generation`: the callbacks that waited for it,
    // to be called in order. A stale generation ends nothing and gets none.
    // A preparation serves the work that waited for it or, when nothing
    // waited, the next request; never both.
    std::vector<std::function<void()>> finish(std::int64_t generation);
    // Forgets the running or ready preparation, its callbacks and the queued
    // commands; a completion still under way is then stale.
    void reset();

    bool isRunning() const { return running_; }
    bool isReady() const { return ready_; }
    // A running preparation cannot be made ready.
    void setReady(bool ready);
    // Uses up a ready preparation; false when there was none.
    bool takeReady();
    // Whether a preparation runs that nothing waits for yet.
    bool isRunningUnawaited() const { return running_ && callbacks_.empty() && !spent_; }
    // The running preparation's session started without it: when it
    // finishes it runs what waits for it then, but is never kept ready for a
    // later request, which must take a snapshot of its own.
    void spendRunning();
    // Whether a session start is on its way (running, or someone waits).
    bool isAwaited() const { return running_ || !callbacks_.empty(); }
    std::int64_t generation() const { return generation_; }

    void addCallback(std::function<void()> callback);
    std::size_t callbackCount() const { return callbacks_.size(); }

    // Keeps a command for the session on its way; false (dropped) when none
    // is.
    bool enqueue(const PendingSessionAction& action);
    const std::vector<PendingSessionAction>& actions() const { return actions_; }
    std::vector<PendingSessionAction> takeActions();
    void clearActions() { actions_.clear(); }

  private:
    void checkInvariant() const;

    std::int64_t generation_ = 0;
    bool running_ = false;
    bool ready_ = false;
    bool spent_ = false;
    std::vector<std::function<void()>> callbacks_;
    std::vector<PendingSessionAction> actions_;
};

}  // namespace vorsett
