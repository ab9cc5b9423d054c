#include "platform/qt/QtMainLoop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <optional>

namespace vorsett {

// What the wake handler shares with the loop object. The handler may run on
// a worker thread at the very moment the loop object goes away (the runtime
// calls a handler it copied before it was replaced), so the receiver is only
// touched under the lock and cleared before it is deleted.
struct QtMainLoop::Shared {
    std::mutex mutex;
    QObject* receiver = nullptr;
    // True while a drain is posted and has not started; many wakes before it
    // runs share one posted call.
    std::atomic<bool> drainPosted{false};
    // Set by each drain so `pumpUntil` re-checks its predicate at once.
    std::function<void()> afterDrain;
    // The main queue's delayed work waits on this single-shot timer, armed
    // for the earliest deadline (GUI thread only, like the timer).
    QTimer* timer = nullptr;
    std::optional<double> armedFor;
};

void QtMainLoop::armTimer(Shared& shared, ThreadRuntime& runtime, double deadline) {
    if (shared.armedFor && *shared.armedFor <= deadline) {
        return;
    }
    shared.armedFor = deadline;
    // Whole milliseconds, rounded up: a timer that fires early finds nothing due.
    const double wait = std::max(0.0, deadline - runtime.uptime());
    shared.timer->start(static_cast<int>(std::min(std::ceil(wait * 1000.0), 2.0e9)));
}

QtMainLoop::QtMainLoop(ThreadRuntime& runtime)
    : runtime_(runtime), shared_(std::make_shared<Shared>()) {
    shared_->receiver = new QObject();
    std::weak_ptr<Shared> weak = shared_;
    ThreadRuntime* target = &runtime_;
    // Precise: the overlay's short delays are kept on it.
    shared_->timer = new QTimer(shared_->receiver);
    shared_->timer->setSingleShot(true);
    shared_->timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(shared_->timer, &QTimer::timeout, shared_->receiver, [weak, target] {
        std::shared_ptr<Shared> strong = weak.lock();
        if (!strong) {
            return;
        }
        strong->armedFor.reset();
        if (std::optional<double> next = target->fireMainTimers()) {
            armTimer(*strong, *target, *next);
        }
    });
    runtime_.setMainWakeHandler([weak, target] {
        std::shared_ptr<Shared> shared = weak.lock();
        if (!shared || shared->drainPosted.exchange(true)) {
            return;
        }
        std::lock_guard lock(shared->mutex);
        if (shared->receiver == nullptr) {
            return;
        }
        // Qt drops calls posted to a receiver that is deleted before they
        // run, so a drain never outlives the loop object.
        QMetaObject::invokeMethod(
            shared->receiver,
            [weak, target] {
                std::shared_ptr<Shared> strong = weak.lock();
                if (!strong) {
                    return;
                }
                // Cleared before draining: work submitted by the drained work
                // wakes the host again and needs a fresh call.
                strong->drainPosted.store(false);
                target->drainMainQueue();
                if (strong->afterDrain) {
                    strong->afterDrain();
                }
            },
            Qt::QueuedConnection);
    });
    runtime_.setMainTimerHandler([weak, target](double deadline) {
        std::shared_ptr<Shared> shared = weak.lock();
        if (!shared) {
            return;
        }
        std::lock_guard lock(shared->mutex);
        if (shared->receiver == nullptr) {
            return;
        }
        if (QThread::currentThread() == shared->receiver->thread()) {
            armTimer(*shared, *target, deadline);
            return;
        }
        QMetaObject::invokeMethod(
            shared->receiver,
            [weak, target, deadline] {
                if (std::shared_ptr<Shared> strong = weak.lock()) {
                    armTimer(*strong, *target, deadline);
                }
            },
            Qt::QueuedConnection);
    });
}

QtMainLoop::~QtMainLoop() {
    // The delayed work goes back to the runtime's timer thread first.
    runtime_.setMainTimerHandler(nullptr);
    runtime_.setMainWakeHandler(nullptr);
    QObject* receiver = nullptr;
    {
        std::lock_guard lock(shared_->mutex);
        receiver = shared_->receiver;
        shared_->receiver = nullptr;
    }
    delete receiver;
}

bool QtMainLoop::pumpUntil(const std::function<bool()>& done, double limitSeconds) {
    const double deadline = runtime_.uptime() + limitSeconds;
    if (done()) {
        return true;
    }
    QEventLoop loop;
    auto check = [&] {
        if (done() || runtime_.uptime() >= deadline) {
            loop.quit();
        }
    };
    shared_->afterDrain = check;
    // A poll as well: the predicate may watch workers, whose progress posts
    // nothing to this thread.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, check);
    poll.start(5);
    loop.exec();
    shared_->afterDrain = nullptr;
    return done();
}

}  // namespace vorsett
