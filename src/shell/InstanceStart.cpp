#include "shell/InstanceStart.h"

#include <chrono>
#include <thread>

#include "shell/InstanceChannel.h"

namespace vorsett {

InstanceStart InstanceStart::begin(const std::filesystem::path& lockPath,
                                   const std::filesystem::path& channelPath,
                                   SingleInstanceLock::Wait wait,
                                   const std::function<bool()>& stopWaiting, double answerTimeout,
                                   int stopDescriptor) {
    using Clock = std::chrono::steady_clock;
    InstanceStart start;
    SingleInstanceLock::Attempt attempt = SingleInstanceLock::acquire(lockPath, wait, stopWaiting);
    const Clock::time_point deadline =
        Clock::now() +
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(answerTimeout));
    while (attempt.heldByAnotherInstance) {
        const double left = std::chrono::duration<double>(deadline - Clock::now()).count();
        const InstanceChannel::Reply reply = InstanceChannel::request(
            channelPath, InstanceChannel::reopenRequest, std::max(left, 0.0), stopDescriptor);
        if (reply.outcome == InstanceChannel::Reply::Outcome::stopped) {
            start.kind = Kind::stopped;
            return start;
        }
        if (reply.outcome == InstanceChannel::Reply::Outcome::answered) {
            start.kind = reply.answer == "ok" ? Kind::reopened : Kind::unanswered;
            return start;
        }
        if (reply.outcome == InstanceChannel::Reply::Outcome::timedOut ||
            Clock::now() >= deadline) {
            start.kind = Kind::unanswered;
            return start;
        }
        // The holder does not listen: it has only just taken the lock, or it
        // is quitting and lets go of it in a moment.
        if (!stopWaiting) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        } else if (stopWaiting()) {
            start.kind = Kind::stopped;
            return start;
        }
        attempt = SingleInstanceLock::acquire(lockPath, SingleInstanceLock::Wait::no);
    }
    if (attempt.stopped) {
        start.kind = Kind::stopped;
    } else if (attempt.lock) {
        start.kind = Kind::instance;
        start.lock = std::move(attempt.lock);
    } else {
        start.error = attempt.error;
    }
    return start;
}

}  // namespace vorsett
