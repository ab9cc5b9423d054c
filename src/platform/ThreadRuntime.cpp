#include "platform/ThreadRuntime.h"
#include "platform/ProgramThread.h"

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace vorsett {

namespace {

double readClock(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// CLOCK_MONOTONIC stops while the machine sleeps, like the system uptime;
// CLOCK_BOOTTIME keeps counting.
double monotonicUptime() {
    return readClock(CLOCK_MONOTONIC);
}

double sanitizedDelay(double seconds) {
    return seconds > 0 ? seconds : 0.0;
}

// Waits are capped so that an infinite or huge deadline never overflows the
// clock's tick count; every wait re-checks its condition when it returns.
std::chrono::duration<double> asDuration(double seconds) {
    return std::chrono::duration<double>(std::min(sanitizedDelay(seconds), 3600.0));
}

// Delayed work, keyed by (deadline, submission number). Each entry holds its
// queue's handle, so a queue whose owner let go still runs what it delayed.
struct Delayed {
    std::shared_ptr<SerialQueue> queue;
    std::shared_ptr<WorkItem> item;
};
using DelayedWork = std::map<std::pair<double, std::uint64_t>, Delayed>;

// The state of one serial queue, shared by its handle, its thread and the
// runtime (which stops and joins it at shutdown).
struct QueueCore {
    QueueCore(std::string l, QualityOfService q) : label(std::move(l)), qos(q) {}

    const std::string label;
    const QualityOfService qos;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::shared_ptr<WorkItem>> ready;
    // A worker's delayed work waits on the worker's own thread, so that a
    // timer wakes that thread alone and not a timer thread as well.
    DelayedWork delayed;
    std::uint64_t nextSequence = 0;
    bool closing = false;        // the handle is gone: finish what is queued, then end
    bool stopped = false;        // the runtime shut down: drop everything
    bool stopRequested = false;  // main queue only: the host loop should return
    std::thread thread;
    std::atomic<bool> finished{false};
};

// The queue whose work the calling thread runs, if any.
thread_local const QueueCore* currentCore = nullptr;

// The runtime's shared state; queue handles keep it alive after the runtime
// is gone so that late calls on them find it shut down.
struct ThreadRuntimeState {
    std::thread::id mainThread = std::this_thread::get_id();
    std::shared_ptr<QueueCore> mainCore =
        std::make_shared<QueueCore>("main", QualityOfService::userInteractive);
    std::shared_ptr<SerialQueue> main;

    std::mutex mutex;  // guards the fields below
    std::vector<std::shared_ptr<QueueCore>> workers;
    std::function<void()> wake;
    bool shutDown = false;

    // The main queue's delayed work: on the timer thread, or while a host
    // loop keeps it, with the host's handler.
    std::mutex timerMutex;
    std::condition_variable timerChanged;
    DelayedWork delayed;
    DelayedWork mainDelayed;
    std::function<void(double)> mainTimerHandler;
    std::uint64_t nextSequence = 0;
    bool timerStopped = false;
    std::thread timerThread;

    void wakeHost() {
        std::function<void()> handler;
        {
            std::lock_guard lock(mutex);
            handler = wake;
        }
        if (handler) {
            handler();
        }
    }

    // Main queue only; workers keep their own delayed work.
    void schedule(double deadline, std::shared_ptr<SerialQueue> queue,
                  std::shared_ptr<WorkItem> item) {
        std::unique_lock lock(timerMutex);
        if (timerStopped) {
            lock.unlock();
            return;  // the item and queue are released outside the lock
        }
        const auto key = std::make_pair(deadline, nextSequence++);
        if (mainTimerHandler) {
            const bool earliest = mainDelayed.empty() || key < mainDelayed.begin()->first;
            mainDelayed.emplace(key, Delayed{std::move(queue), std::move(item)});
            std::function<void(double)> arm = earliest ? mainTimerHandler : nullptr;
            lock.unlock();
            if (arm) {
                arm(deadline);
            }
            return;
        }
        const bool earliest = delayed.empty() || key < delayed.begin()->first;
        delayed.emplace(key, Delayed{std::move(queue), std::move(item)});
        if (earliest) {
            timerChanged.notify_one();
        }
    }

    void runTimer() {
        pthread_setname_np(pthread_self(), "runtime-timer");
        std::unique_lock lock(timerMutex);
        while (!timerStopped) {
            if (delayed.empty()) {
                timerChanged.wait(lock);
                continue;
            }
            const double now = monotonicUptime();
            const double first = delayed.begin()->first.first;
            if (first > now) {
                timerChanged.wait_for(lock, asDuration(first - now));
                continue;
            }
            std::vector<Delayed> due;
            while (!delayed.empty() && delayed.begin()->first.first <= now) {
                due.push_back(std::move(delayed.begin()->second));
                delayed.erase(delayed.begin());
            }
            lock.unlock();
            for (Delayed& entry : due) {
                entry.queue->async(std::move(entry.item));
            }
            due.clear();
            lock.lock();
        }
    }

    // Joins the threads of queues whose handles are gone and that finished.
    void reapFinishedWorkers() {
        std::vector<std::shared_ptr<QueueCore>> done;
        {
            std::lock_guard lock(mutex);
            auto finished = std::stable_partition(
                workers.begin(), workers.end(),
                [](const std::shared_ptr<QueueCore>& core) { return !core->finished.load(); });
            done.assign(std::make_move_iterator(finished), std::make_move_iterator(workers.end()));
            workers.erase(finished, workers.end());
        }
        for (auto& core : done) {
            core->thread.join();
        }
    }
};

// Moves the worker's delayed work that is due at `now` to the end of its
// ready work, in deadline order, and drops cancelled work ahead of the next
// deadline so that the worker does not wait for it. Hands back the entries,
// whose queue handles the caller releases once the lock is let go (releasing
// the last handle takes the lock).
std::vector<Delayed> takeDueWork(QueueCore& core, double now) {
    std::vector<Delayed> taken;
    while (!core.delayed.empty()) {
        auto first = core.delayed.begin();
        const bool cancelled = first->second.item->isCancelled();
        if (!cancelled && first->first.first > now) {
            break;
        }
        if (!cancelled) {
            core.ready.push_back(std::move(first->second.item));
        }
        taken.push_back(std::move(first->second));
        core.delayed.erase(first);
    }
    return taken;
}

void runWorker(std::shared_ptr<QueueCore> core) {
    currentCore = core.get();
    // Thread names are short; the last part of a dotted label says the most.
    std::string name = core->label.substr(core->label.rfind('.') + 1);
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
    std::unique_lock lock(core->mutex);
    for (;;) {
        if (core->stopped) {
            break;
        }
        // Due work joins the ready work before the next item runs, so a busy
        // queue runs it about when it fell due.
        if (!core->delayed.empty()) {
            std::vector<Delayed> taken = takeDueWork(*core, monotonicUptime());
            if (!taken.empty()) {
                lock.unlock();
                taken.clear();
                lock.lock();
                continue;
            }
        }
        if (!core->ready.empty()) {
            std::shared_ptr<WorkItem> item = std::move(core->ready.front());
            core->ready.pop_front();
            lock.unlock();
            item->perform();
            item.reset();
            lock.lock();
            continue;
        }
        if (!core->delayed.empty()) {
            const double first = core->delayed.begin()->first.first;
            core->changed.wait_for(lock, asDuration(first - monotonicUptime()));
            continue;
        }
        if (core->closing) {
            break;
        }
        core->changed.wait(lock);
    }
    lock.unlock();
    core->finished.store(true);
}

class ThreadQueue final : public SerialQueue {
  public:
    ThreadQueue(std::shared_ptr<ThreadRuntimeState> runtime, std::shared_ptr<QueueCore> core,
                bool isMain)
        : runtime_(std::move(runtime)), core_(std::move(core)), isMain_(isMain) {}

    ~ThreadQueue() override {
        if (isMain_) {
            return;
        }
        std::lock_guard lock(core_->mutex);
        core_->closing = true;
        core_->changed.notify_all();
    }

    const std::string& label() const override { return core_->label; }
    QualityOfService qualityOfService() const override { return core_->qos; }

    void async(std::shared_ptr<WorkItem> item) override {
        {
            std::unique_lock lock(core_->mutex);
            if (core_->stopped) {
                lock.unlock();
                return;  // dropped outside the lock; may release a waiting `sync`
            }
            core_->ready.push_back(std::move(item));
            core_->changed.notify_all();
        }
        if (isMain_) {
            runtime_->wakeHost();
        }
    }
    using SerialQueue::async;

    void asyncAfter(double seconds, std::shared_ptr<WorkItem> item) override {
        const double deadline = monotonicUptime() + sanitizedDelay(seconds);
        if (isMain_) {
            runtime_->schedule(deadline, shared_from_this(), std::move(item));
            return;
        }
        std::shared_ptr<SerialQueue> self = shared_from_this();
        std::unique_lock lock(core_->mutex);
        if (core_->stopped) {
            lock.unlock();
            return;  // the item and handle are released outside the lock
        }
        const auto key = std::make_pair(deadline, core_->nextSequence++);
        const bool earliest = core_->delayed.empty() || key < core_->delayed.begin()->first;
        core_->delayed.emplace(key, Delayed{std::move(self), std::move(item)});
        // A worker waiting for a later deadline, or for work, waits anew.
        if (earliest) {
            core_->changed.notify_all();
        }
    }
    using SerialQueue::asyncAfter;

    void sync(std::function<void()> work) override {
        if (isCurrent()) {
            work();
            return;
        }
        // The promise lives in the submitted work; if the work is dropped
        // unrun (shutdown), the promise is abandoned and the wait ends too.
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> finished = done->get_future();
        async(std::make_shared<WorkItem>([done, &work] {
            work();
            done->set_value();
        }));
        done.reset();
        finished.wait();
    }

    bool isCurrent() const override {
        if (isMain_) {
            return std::this_thread::get_id() == runtime_->mainThread;
        }
        return currentCore == core_.get();
    }

  private:
    std::shared_ptr<ThreadRuntimeState> runtime_;
    std::shared_ptr<QueueCore> core_;
    const bool isMain_;
};

class ThreadCondition final : public RuntimeCondition {
  public:
    void broadcast(const std::function<void()>& change) override {
        {
            std::lock_guard lock(mutex_);
            if (change) {
                change();
            }
        }
        changed_.notify_all();
    }

    void withLock(const std::function<void()>& body) override {
        std::lock_guard lock(mutex_);
        body();
    }

    bool waitUntil(double deadline, const std::function<bool()>& satisfied) override {
        std::unique_lock lock(mutex_);
        while (!satisfied()) {
            const double remaining = deadline - monotonicUptime();
            if (!(remaining > 0)) {
                return false;
            }
            changed_.wait_for(lock, asDuration(remaining));
        }
        return true;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
};

}  // namespace

struct ThreadRuntime::State : ThreadRuntimeState {};

ThreadRuntime::ThreadRuntime() : state_(std::make_shared<State>()) {
    state_->main = std::make_shared<ThreadQueue>(state_, state_->mainCore, true);
    state_->timerThread = startProgramThread([state = state_.get()] { state->runTimer(); });
}

ThreadRuntime::~ThreadRuntime() {
    shutDown();
    state_->main.reset();
}

void ThreadRuntime::shutDown() {
    if (std::this_thread::get_id() != state_->mainThread) {
        std::fprintf(stderr, "vorsett: ThreadRuntime shut down off its main thread\n");
        std::abort();
    }
    if (!state_->timerThread.joinable()) {
        return;  // shut down before
    }
    // First stop everything from accepting and keeping work, so that a worker
    // blocked in `sync` on another queue is released; then join.
    DelayedWork delayed;
    DelayedWork mainDelayed;
    {
        std::lock_guard lock(state_->timerMutex);
        state_->timerStopped = true;
        delayed.swap(state_->delayed);
        mainDelayed.swap(state_->mainDelayed);
        state_->mainTimerHandler = nullptr;
        state_->timerChanged.notify_all();
    }
    state_->timerThread.join();
    delayed.clear();
    mainDelayed.clear();

    std::vector<std::shared_ptr<QueueCore>> cores;
    {
        std::lock_guard lock(state_->mutex);
        state_->shutDown = true;
        state_->wake = nullptr;
        cores = state_->workers;
    }
    cores.push_back(state_->mainCore);
    for (auto& core : cores) {
        std::deque<std::shared_ptr<WorkItem>> dropped;
        DelayedWork droppedDelayed;
        {
            std::lock_guard lock(core->mutex);
            core->stopped = true;
            dropped.swap(core->ready);
            droppedDelayed.swap(core->delayed);
            core->changed.notify_all();
        }
    }
    for (auto& core : cores) {
        if (core->thread.joinable()) {
            core->thread.join();
        }
    }
    {
        std::lock_guard lock(state_->mutex);
        state_->workers.clear();
    }
}

std::shared_ptr<SerialQueue> ThreadRuntime::makeQueue(std::string label, QualityOfService qos) {
    state_->reapFinishedWorkers();
    auto core = std::make_shared<QueueCore>(std::move(label), qos);
    {
        std::lock_guard lock(state_->mutex);
        if (state_->shutDown) {
            // Made by work still finishing during shutdown: it never runs.
            core->stopped = true;
        } else {
            core->thread = startProgramThread([core] { runWorker(core); });
            state_->workers.push_back(core);
        }
    }
    return std::make_shared<ThreadQueue>(state_, core, false);
}

std::shared_ptr<SerialQueue> ThreadRuntime::mainQueue() {
    return state_->main;
}

double ThreadRuntime::uptime() const {
    return monotonicUptime();
}

double ThreadRuntime::continuousTime() const {
    return readClock(CLOCK_BOOTTIME);
}

void ThreadRuntime::sleep(double seconds) {
    std::this_thread::sleep_for(asDuration(seconds));
}

std::shared_ptr<RuntimeCondition> ThreadRuntime::makeCondition() {
    return std::make_shared<ThreadCondition>();
}

namespace {

// Runs main-queue items until `done`, a stop request or the deadline; `poll`
// bounds each wait so that `done` can watch state set by other threads.
bool driveMain(QueueCore& core, const std::function<bool()>& done, double deadline,
               std::optional<double> poll) {
    const QueueCore* previous = currentCore;
    currentCore = &core;
    std::unique_lock lock(core.mutex);
    bool result = false;
    for (;;) {
        if (done) {
            lock.unlock();
            result = done();
            lock.lock();
            if (result) {
                break;
            }
        }
        if (core.stopRequested || core.stopped) {
            core.stopRequested = false;
            break;
        }
        if (!core.ready.empty()) {
            std::shared_ptr<WorkItem> item = std::move(core.ready.front());
            core.ready.pop_front();
            lock.unlock();
            item->perform();
            item.reset();
            lock.lock();
            continue;
        }
        const double remaining = deadline - monotonicUptime();
        if (!(remaining > 0)) {
            break;
        }
        core.changed.wait_for(lock, asDuration(poll ? std::min(*poll, remaining) : remaining));
    }
    currentCore = previous;
    return result;
}

}  // namespace

void ThreadRuntime::runMainLoop() {
    driveMain(*state_->mainCore, {}, INFINITY, std::nullopt);
}

bool ThreadRuntime::runMainUntil(const std::function<bool()>& done, double timeoutSeconds) {
    driveMain(*state_->mainCore, done, monotonicUptime() + sanitizedDelay(timeoutSeconds), 0.005);
    return done();
}

void ThreadRuntime::runMainFor(double seconds) {
    driveMain(*state_->mainCore, {}, monotonicUptime() + sanitizedDelay(seconds), std::nullopt);
}

void ThreadRuntime::stopMainLoop() {
    std::lock_guard lock(state_->mainCore->mutex);
    state_->mainCore->stopRequested = true;
    state_->mainCore->changed.notify_all();
}

void ThreadRuntime::setMainWakeHandler(std::function<void()> wake) {
    bool pending = false;
    {
        std::lock_guard lock(state_->mutex);
        state_->wake = std::move(wake);
        pending = static_cast<bool>(state_->wake);
    }
    if (pending) {
        std::lock_guard lock(state_->mainCore->mutex);
        pending = !state_->mainCore->ready.empty();
    }
    // Work queued before the host took over must not wait for the next item.
    if (pending) {
        state_->wakeHost();
    }
}

void ThreadRuntime::drainMainQueue() {
    QueueCore& core = *state_->mainCore;
    const QueueCore* previous = currentCore;
    currentCore = &core;
    std::unique_lock lock(core.mutex);
    for (std::size_t count = core.ready.size(); count > 0 && !core.ready.empty(); --count) {
        std::shared_ptr<WorkItem> item = std::move(core.ready.front());
        core.ready.pop_front();
        lock.unlock();
        item->perform();
        item.reset();
        lock.lock();
    }
    currentCore = previous;
}

void ThreadRuntime::setMainTimerHandler(std::function<void(double deadline)> arm) {
    std::optional<double> earliest;
    {
        std::lock_guard lock(state_->timerMutex);
        if (state_->timerStopped) {
            return;
        }
        state_->mainTimerHandler = std::move(arm);
        if (!state_->mainTimerHandler) {
            // Back to the timer thread, deadlines and order kept.
            const bool wasEmpty = state_->delayed.empty();
            const auto before =
                wasEmpty ? std::pair<double, std::uint64_t>{} : state_->delayed.begin()->first;
            state_->delayed.merge(state_->mainDelayed);
            if (!state_->delayed.empty() && (wasEmpty || state_->delayed.begin()->first < before)) {
                state_->timerChanged.notify_one();
            }
            return;
        }
        if (!state_->mainDelayed.empty()) {
            earliest = state_->mainDelayed.begin()->first.first;
        }
        arm = state_->mainTimerHandler;
    }
    if (earliest) {
        arm(*earliest);
    }
}

std::optional<double> ThreadRuntime::fireMainTimers() {
    std::vector<Delayed> due;
    std::optional<double> next;
    {
        std::lock_guard lock(state_->timerMutex);
        const double now = monotonicUptime();
        auto& waiting = state_->mainDelayed;
        while (!waiting.empty() && waiting.begin()->first.first <= now) {
            due.push_back(std::move(waiting.begin()->second));
            waiting.erase(waiting.begin());
        }
        if (!waiting.empty()) {
            next = waiting.begin()->first.first;
        }
    }
    for (Delayed& entry : due) {
        entry.queue->async(std::move(entry.item));
    }
    return next;
}

}  // namespace vorsett
