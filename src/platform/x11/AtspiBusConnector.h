#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/Runtime.h"

namespace vorsett {

class AtspiBus;

// Opens the session's accessibility bus off the caller's thread and keeps
// trying until it answers. On a loaded machine the bus, or the service that
// starts it, can take longer than one attempt allows; a program that gave up
// after the first would run without tabs for good. Each failed attempt waits
// twice as long as the one before, up to `longestPause`, so a session that has
// no accessibility bus at all costs next to nothing. When the service that
// starts the bus appears, or the bus handed over goes away, it tries again at
// once.
class AtspiBusConnector : public std::enable_shared_from_this<AtspiBusConnector> {
  public:
    using Opener = std::function<std::shared_ptr<AtspiBus>(std::string& whyNot)>;
    using Connected = std::function<void(std::shared_ptr<AtspiBus>)>;

    // Starts trying at once on a queue of its own; `connected` runs there
    // with the bus, once for each time the bus answers. `runtime` outlives
    // the connector.
    static std::shared_ptr<AtspiBusConnector> start(Runtime& runtime, Opener open,
                                                    Connected connected);
    AtspiBusConnector(const AtspiBusConnector&) = delete;
    AtspiBusConnector& operator=(const AtspiBusConnector&) = delete;

    // Why there is no bus yet: the last attempt's reason, or that the first
    // is still under way. Nothing once connected. Any thread.
    std::optional<std::string> whyNotYet() const;
    // Attempts made so far. Any thread.
    int attempts() const;
    // Makes no more attempts and returns once the one under way, if any, has
    // ended; `connected` is not called after. Not on the connector's queue.
    void stopAndWait();
    // The bus's service has just appeared: while there is no bus, tries at
    // once instead of at the end of the pause. Any thread.
    void tryNow();
    // The bus handed over went away (for `why`): runs `forget` on the
    // connector's queue, where the owner lets go of everything of that bus,
    // then tries again at once, with the pauses growing from the first again.
    // A bus that went within `longestPause` of answering is tried again only
    // after the pause, which keeps growing: a bus that keeps failing costs
    // one attempt every `longestPause` at most. Any thread, the bus's own
    // included.
    void lost(std::string why, std::function<void()> forget);

    static constexpr double firstPause = 0.5;
    static constexpr double longestPause = 30.0;

  private:
    AtspiBusConnector(std::shared_ptr<SerialQueue> queue, std::function<double()> now, Opener open,
                      Connected connected);
    // Makes an attempt unless a newer round of attempts began since it was set.
    void attempt(std::uint64_t round);
    void beginRound();

    const std::shared_ptr<SerialQueue> queue_;
    const std::function<double()> now_;
    const Opener open_;
    const Connected connected_;
    // The queue's only: the pause after the next failure, the round of
    // attempts under way, whether a bus was handed over and is still there
    // and since when, and the failures since the last time the bus answered.
    double pause_ = firstPause;
    double connectedAt_ = 0;
    std::uint64_t round_ = 0;
    bool holding_ = false;
    int failures_ = 0;

    mutable std::mutex mutex_;
    std::optional<std::string> whyNotYet_;  // guarded by mutex_
    int attempts_ = 0;                      // guarded by mutex_
    bool stopped_ = false;                  // guarded by mutex_
};

}  // namespace vorsett
