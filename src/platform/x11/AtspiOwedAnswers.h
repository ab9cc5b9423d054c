#pragma once

#include <cstddef>
#include <limits>
#include <set>
#include <utility>

namespace vorsett {

// The calls an application on the accessibility bus still owes an answer,
// and whether it has stopped answering. An application is stalled when a
// call of it timed out and nothing answered since, or when calls are out and
// it has answered none of them for longer than the limit: from the oldest
// call still out, or from its last answer when one came after that call was
// sent. So an application that works through a long batch of calls, one
// answer after another, is busy, not stalled; one that stopped answers
// nothing and is stalled once the limit has passed.
//
// It also keeps whether anyone missed an answer of it: a reader turned away
// while it was stalled, or a call that timed out. Only then does its return
// say anything: an application that was merely slow for a moment, with
// nobody turned away, answered every call it was sent, and what was read of
// it holds as before.
class AtspiOwedAnswers {
  public:
    explicit AtspiOwedAnswers(double stalledAfterSeconds) : limit_(stalledAfterSeconds) {}

    void sent(double at, std::size_t count);
    // A call sent at `sentAt` was answered, or timed out, at `at`.
    void answered(double sentAt, double at, bool timedOut);
    // It sent an event: it is running, whatever timed out before.
    void heard() { silent_ = false; }
    // A reader was turned away because it was stalled.
    void refused() { missed_ = true; }
    // Whether an answer was missed since the last time this was asked.
    bool takeMissed() { return std::exchange(missed_, false); }

    bool isStalled(double now) const;
    bool isSilent() const { return silent_; }
    bool nothingOwed() const { return pendingSince_.empty(); }

  private:
    double limit_;
    std::multiset<double> pendingSince_;
    double lastAnswerAt_ = -std::numeric_limits<double>::infinity();
    bool silent_ = false;
    bool missed_ = false;
};

}  // namespace vorsett
