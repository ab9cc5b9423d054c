#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vorsett {

// One kind of read of an application's elements (their children, their
// facts, their actions), shared and kept per element so that a busy
// application's late answers are not lost.
//
// Everyone who asks while a read of the element is out waits for that read
// instead of sending another. What the read found is kept, with the
// application's generation when it was sent: an answer an asker took holds
// for `takenLifetime` from when it came in; one that came after every asker
// had given up is kept for the next asker for up to `unclaimedLifetime`, and
// counts as come in when that asker takes it. Either way it holds only while
// the application's generation stays the same. An asker's handler returns
// whether it still waited for the answer.
//
// A value with a `readAt` (the time its facts were read) is handed over with
// `readAt` set to when it was taken, so that facts it carries hold from then.
//
// Not thread-safe: its owner keeps it on the bus's thread.
template <class T>
class AtspiKeptReads {
  public:
    using Done = std::function<bool(T)>;

    AtspiKeptReads(double takenLifetime, double unclaimedLifetime)
        : takenLifetime_(takenLifetime), unclaimedLifetime_(unclaimedLifetime) {}

    // Hands what is kept of `path` to `done` when it still holds at
    // `generation` and `now`; false when nothing holds, and the caller asks.
    bool answerKept(const std::string& path, std::uint64_t generation, double now,
                    const Done& done) {
        auto found = kept_.find(path);
        if (found == kept_.end()) {
            return false;
        }
        Kept& kept = found->second;
        const double lifetime = kept.taken ? takenLifetime_ : unclaimedLifetime_;
        if (kept.generation != generation || now - kept.cameAt >= lifetime) {
            kept_.erase(found);
            return false;
        }
        T value = kept.value;
        if (!kept.taken) {
            // The first to take it counts it as read when it was handed over.
            if constexpr (carriesReadTime) {
                value.readAt = now;
            }
            if (done(value)) {
                kept.taken = true;
                kept.cameAt = now;
                if constexpr (carriesReadTime) {
                    kept.value.readAt = now;
                }
            }
            return true;
        }
        done(std::move(value));
        return true;
    }

    // Adds `done` to the askers of the read of `path`; true when that read
    // is already out, so the caller sends nothing, false when the caller is
    // to send it and report it with `finish`.
    bool joinRead(const std::string& path, Done done) {
        std::vector<Done>& waiting = waiting_[path];
        waiting.push_back(std::move(done));
        return waiting.size() > 1;
    }

    // The read of `path`, sent at `generation`, came in at `now`: every
    // asker gets it, and it is kept when it is worth keeping (an answer, not
    // a failure).
    void finish(const std::string& path, std::uint64_t generation, double now, const T& value,
                bool keep) {
        std::vector<Done> waiting;
        if (auto found = waiting_.find(path); found != waiting_.end()) {
            waiting = std::move(found->second);
            waiting_.erase(found);
        }
        bool taken = false;
        for (const Done& done : waiting) {
            taken = done(value) || taken;
        }
        if (!keep) {
            kept_.erase(path);
            return;
        }
        if (kept_.size() >= keptLimit) {
            sweep(generation, now);
        }
        kept_.insert_or_assign(path, Kept{value, generation, now, taken});
    }

    // The application changed: nothing kept holds any more. Reads still out
    // go on and reach their askers.
    void forget() { kept_.clear(); }

    std::size_t keptCount() const { return kept_.size(); }

  private:
    static constexpr bool carriesReadTime = requires(T read) { read.readAt = 0.0; };

    struct Kept {
        T value;
        std::uint64_t generation = 0;
        double cameAt = 0;
        bool taken = false;
    };

    // An application that sends no event for a long while can be read
    // element by element without end; what no longer holds goes first.
    static constexpr std::size_t keptLimit = 4096;

    void sweep(std::uint64_t generation, double now) {
        std::erase_if(kept_, [&](const auto& entry) {
            const Kept& kept = entry.second;
            const double lifetime = kept.taken ? takenLifetime_ : unclaimedLifetime_;
            return kept.generation != generation || now - kept.cameAt >= lifetime;
        });
        if (kept_.size() >= keptLimit) {
            kept_.clear();
        }
    }

    double takenLifetime_;
    double unclaimedLifetime_;
    std::map<std::string, std::vector<Done>> waiting_;
    std::map<std::string, Kept> kept_;
};

}  // namespace vorsett
