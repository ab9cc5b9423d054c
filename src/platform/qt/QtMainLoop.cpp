#include "platform/qt/QtMainLoop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <mutex>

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
};

QtMainLoop::QtMainLoop(ThreadRuntime& runtime)
    : runtime_(runtime), shared_(std::make_shared<Shared>()) {
    shared_->receiver = new QObject();
    std::weak_ptr<Shared> weak = shared_;
    ThreadRuntime* target = &runtime_;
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
}

QtMainLoop::~QtMainLoop() {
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
