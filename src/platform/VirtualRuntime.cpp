#include "platform/VirtualRuntime.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/Confinement.h"

namespace vorsett {

namespace {

class VirtualQueue;

struct Entry {
    std::shared_ptr<VirtualQueue> queue;
    std::shared_ptr<WorkItem> item;
    std::uint64_t sequence = 0;
};

// Everything runs on one thread; the lock only keeps the lists consistent if a
// helper thread of a test submits work, and is never held while work runs.
struct VirtualRuntimeState {
    explicit VirtualRuntimeState(double start) : now(start) {}

    mutable CheckedMutex mutex;
    double now;
    std::uint64_t nextSequence = 0;
    std::deque<Entry> ready;
    std::map<std::pair<double, std::uint64_t>, Entry> delayed;
    std::vector<const VirtualQueue*> running;  // innermost last
    std::shared_ptr<VirtualQueue> main;
    bool concurrentWaits = false;

    // Moves every delayed item due by `now` to the ready list, in deadline
    // order (the map's order). Called with the lock held.
    void promoteDueLocked() {
        VORSETT_ASSERT_LOCK_HELD(mutex);
        while (!delayed.empty() && delayed.begin()->first.first <= now) {
            ready.push_back(std::move(delayed.begin()->second));
            delayed.erase(delayed.begin());
        }
    }

    void moveClockTo(double time) {
        std::lock_guard lock(mutex);
        if (time > now) {
            now = time;
        }
        promoteDueLocked();
    }

    bool isCurrent(const VirtualQueue* queue) const {
        std::lock_guard lock(mutex);
        if (running.empty()) {
            return queue == main.get();
        }
        return running.back() == queue;
    }

    // Runs one entry's work as its queue; answers whether it ran.
    bool run(Entry entry) {
        {
            std::lock_guard lock(mutex);
            running.push_back(entry.queue.get());
        }
        const bool ran = entry.item->perform();
        {
            std::lock_guard lock(mutex);
            running.pop_back();
        }
        return ran;
    }

    // Runs the first ready entry of a queue that is not running now (a queue
    // that waits cannot run its own later work); answers whether one ran.
    bool runOneOfOtherQueues() {
        Entry entry;
        {
            std::lock_guard lock(mutex);
            auto found = std::find_if(ready.begin(), ready.end(), [&](const Entry& candidate) {
                return std::find(running.begin(), running.end(), candidate.queue.get()) ==
                       running.end();
            });
            if (found == ready.end()) {
                return false;
            }
            entry = std::move(*found);
            ready.erase(found);
        }
        run(std::move(entry));
        return true;
    }

    // A concurrent wait: lets the other queues work until `satisfied` holds or
    // the clock reaches `deadline`; answers whether it holds.
    bool waitWhileOthersRun(double deadline, const std::function<bool()>& satisfied) {
        for (;;) {
            if (satisfied()) {
                return true;
            }
            if (runOneOfOtherQueues()) {
                continue;
            }
            double next = 0;
            {
                std::lock_guard lock(mutex);
                if (delayed.empty() || delayed.begin()->first.first > deadline) {
                    break;
                }
                next = delayed.begin()->first.first;
            }
            moveClockTo(next);
        }
        moveClockTo(deadline);
        return satisfied();
    }

    std::size_t runReady() {
        std::size_t count = 0;
        for (;;) {
            Entry entry;
            {
                std::lock_guard lock(mutex);
                if (ready.empty()) {
                    return count;
                }
                entry = std::move(ready.front());
                ready.pop_front();
            }
            if (run(std::move(entry))) {
                ++count;
            }
        }
    }
};

class VirtualQueue final : public SerialQueue {
  public:
    VirtualQueue(std::weak_ptr<VirtualRuntimeState> runtime, std::string label,
                 QualityOfService qos)
        : runtime_(std::move(runtime)), label_(std::move(label)), qos_(qos) {}

    const std::string& label() const override { return label_; }
    QualityOfService qualityOfService() const override { return qos_; }

    void async(std::shared_ptr<WorkItem> item) override { submit(0, false, std::move(item)); }
    using SerialQueue::async;

    void asyncAfter(double seconds, std::shared_ptr<WorkItem> item) override {
        submit(seconds, true, std::move(item));
    }
    using SerialQueue::asyncAfter;

    void sync(std::function<void()> work) override {
        std::shared_ptr<VirtualRuntimeState> state = runtime_.lock();
        if (!state) {
            return;
        }
        if (state->isCurrent(this)) {
            work();
            return;
        }
        // Everything this queue had ready before the call runs first, in order.
        std::uint64_t limit = 0;
        {
            std::lock_guard lock(state->mutex);
            limit = state->nextSequence;
        }
        for (;;) {
            Entry earlier;
            {
                std::lock_guard lock(state->mutex);
                auto found =
                    std::find_if(state->ready.begin(), state->ready.end(), [&](const Entry& entry) {
                        return entry.queue.get() == this && entry.sequence < limit;
                    });
                if (found == state->ready.end()) {
                    break;
                }
                earlier = std::move(*found);
                state->ready.erase(found);
            }
            state->run(std::move(earlier));
        }
        auto self = std::static_pointer_cast<VirtualQueue>(shared_from_this());
        state->run(Entry{self, std::make_shared<WorkItem>(std::move(work)), 0});
    }

    bool isCurrent() const override {
        std::shared_ptr<VirtualRuntimeState> state = runtime_.lock();
        return state && state->isCurrent(this);
    }

  private:
    void submit(double seconds, bool delayed, std::shared_ptr<WorkItem> item) {
        std::shared_ptr<VirtualRuntimeState> state = runtime_.lock();
        if (!state) {
            return;
        }
        auto self = std::static_pointer_cast<VirtualQueue>(shared_from_this());
        std::lock_guard lock(state->mutex);
        Entry entry{std::move(self), std::move(item), state->nextSequence++};
        const double deadline = state->now + (seconds > 0 ? seconds : 0.0);
        if (!delayed || deadline <= state->now) {
            state->ready.push_back(std::move(entry));
        } else {
            state->delayed.emplace(std::make_pair(deadline, entry.sequence), std::move(entry));
        }
    }

    std::weak_ptr<VirtualRuntimeState> runtime_;
    const std::string label_;
    const QualityOfService qos_;
};

class VirtualCondition final : public RuntimeCondition {
  public:
    explicit VirtualCondition(std::weak_ptr<VirtualRuntimeState> runtime)
        : runtime_(std::move(runtime)) {}

    void broadcast(const std::function<void()>& change) override {
        std::lock_guard lock(mutex_);
        if (change) {
            change();
        }
    }

    void withLock(const std::function<void()>& body) override {
        std::lock_guard lock(mutex_);
        body();
    }

    // Unless waits are concurrent, no other code can run during the wait, so
    // an unsatisfied wait can only end at its deadline.
    bool waitUntil(double deadline, const std::function<bool()>& satisfied) override {
        auto check = [&] {
            std::lock_guard lock(mutex_);
            return satisfied();
        };
        if (check()) {
            return true;
        }
        std::shared_ptr<VirtualRuntimeState> state = runtime_.lock();
        if (!state) {
            return check();
        }
        bool concurrent = false;
        {
            std::lock_guard lock(state->mutex);
            concurrent = state->concurrentWaits;
        }
        if (concurrent) {
            return state->waitWhileOthersRun(deadline, check);
        }
        state->moveClockTo(deadline);
        return check();
    }

  private:
    std::weak_ptr<VirtualRuntimeState> runtime_;
    std::mutex mutex_;
};

}  // namespace

struct VirtualRuntime::State : VirtualRuntimeState {
    using VirtualRuntimeState::VirtualRuntimeState;
};

VirtualRuntime::VirtualRuntime(double startUptime) : state_(std::make_shared<State>(startUptime)) {
    state_->main = std::make_shared<VirtualQueue>(std::weak_ptr<VirtualRuntimeState>(state_),
                                                  "main", QualityOfService::userInteractive);
}

VirtualRuntime::~VirtualRuntime() {
    // Work never run is dropped here, outside the lock: dropping it may
    // release queues and owners whose destructors submit more work.
    std::deque<Entry> ready;
    std::map<std::pair<double, std::uint64_t>, Entry> delayed;
    {
        std::lock_guard lock(state_->mutex);
        ready.swap(state_->ready);
        delayed.swap(state_->delayed);
    }
    ready.clear();
    delayed.clear();
    state_.reset();
}

std::shared_ptr<SerialQueue> VirtualRuntime::makeQueue(std::string label, QualityOfService qos) {
    return std::make_shared<VirtualQueue>(std::weak_ptr<VirtualRuntimeState>(state_),
                                          std::move(label), qos);
}

std::shared_ptr<SerialQueue> VirtualRuntime::mainQueue() {
    return state_->main;
}

double VirtualRuntime::uptime() const {
    std::lock_guard lock(state_->mutex);
    return state_->now;
}

double VirtualRuntime::continuousTime() const {
    return uptime();
}

void VirtualRuntime::sleep(double seconds) {
    if (seconds > 0) {
        state_->moveClockTo(uptime() + seconds);
    }
}

std::shared_ptr<RuntimeCondition> VirtualRuntime::makeCondition() {
    return std::make_shared<VirtualCondition>(std::weak_ptr<VirtualRuntimeState>(state_));
}

std::size_t VirtualRuntime::runUntilIdle() {
    {
        std::lock_guard lock(state_->mutex);
        state_->promoteDueLocked();
    }
    return state_->runReady();
}

std::size_t VirtualRuntime::advance(double seconds) {
    const double target = uptime() + (seconds > 0 ? seconds : 0.0);
    std::size_t count = runUntilIdle();
    for (;;) {
        {
            std::lock_guard lock(state_->mutex);
            if (state_->delayed.empty() || state_->delayed.begin()->first.first > target) {
                break;
            }
        }
        double deadline = 0;
        {
            std::lock_guard lock(state_->mutex);
            deadline = state_->delayed.begin()->first.first;
        }
        state_->moveClockTo(deadline);
        count += state_->runReady();
    }
    state_->moveClockTo(target);
    count += state_->runReady();
    return count;
}

std::optional<double> VirtualRuntime::nextDeadline() const {
    std::lock_guard lock(state_->mutex);
    for (const auto& [key, entry] : state_->delayed) {
        if (!entry.item->isCancelled()) {
            return key.first;
        }
    }
    return std::nullopt;
}

void VirtualRuntime::setConcurrentWaits(bool on) {
    std::lock_guard lock(state_->mutex);
    state_->concurrentWaits = on;
}

bool VirtualRuntime::isIdle() const {
    std::lock_guard lock(state_->mutex);
    return std::none_of(state_->ready.begin(), state_->ready.end(),
                        [](const Entry& entry) { return !entry.item->isCancelled(); });
}

}  // namespace vorsett
