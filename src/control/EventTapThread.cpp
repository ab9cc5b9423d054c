#include "control/EventTapThread.h"

#include <cerrno>
#include <cstring>
#include <future>
#include <string>

#include "platform/Confinement.h"
#include "platform/ProgramThread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace vorsett {

namespace {

thread_local bool isEventTapThread = false;

// What the new thread hands back once its loop hosts the source.
struct Handoff {
    std::shared_ptr<RunLoop> runLoop;
    // 0, or the error that kept the thread from raising its priority.
    int priorityError = 0;
};

// Sets the calling thread's niceness (on Linux each thread has its own);
// answers 0 or the error.
int setCurrentThreadNiceness(int niceness) {
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), niceness) == 0) {
        return 0;
    }
    return errno;
}

}  // namespace

// Signalled by the thread when its run loop has ended for good.
struct EventTapThread::Exit {
    std::shared_ptr<RuntimeCondition> condition = runtime().makeCondition();
    bool exited = false;
};

EventTapThread::~EventTapThread() {
    stopTapThread();
}

std::string_view EventTapThread::currentThreadName() {
    return isEventTapThread ? threadName : std::string_view{};
}

void EventTapThread::startTapThread(std::shared_ptr<RunLoopSource> source) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (runLoop_) {
        return;
    }
    // The new thread hands its run loop back through this promise once the
    // source is in it, so the first event after start is already filtered.
    std::promise<Handoff> handoff;
    std::future<Handoff> started = handoff.get_future();
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    auto didExit = std::make_shared<Exit>();

    std::thread thread =
        startProgramThread([source, cancelled, didExit, handoff = std::move(handoff)]() mutable {
            // The system keeps thread names to 15 bytes; the full name is
            // `threadName`, which `currentThreadName` answers.
            pthread_setname_np(pthread_self(), "VorsettEventTap");
            isEventTapThread = true;
            const int priorityError = setCurrentThreadNiceness(niceness);
            std::shared_ptr<RunLoop> loop = RunLoop::current();
            loop->addSource(source);
            source.reset();
            handoff.set_value(Handoff{loop, priorityError});
            while (!cancelled->load()) {
                loop->run();
            }
            loop.reset();
            didExit->condition->broadcast([&] { didExit->exited = true; });
        });

    Handoff handedOver = started.get();
    runLoop_ = std::move(handedOver.runLoop);
    if (handedOver.priorityError != 0 && !loggedPriorityNote_) {
        // Not an error: the tap works, only without the head start.
        loggedPriorityNote_ = true;
        log_.log("The event-tap thread runs at normal priority: raising it to niceness " +
                 std::to_string(niceness) + " was refused (" +
                 std::strerror(handedOver.priorityError) + ")");
    }
    thread_ = std::move(thread);
    cancelled_ = std::move(cancelled);
    source_ = std::move(source);
    didExit_ = std::move(didExit);
}

void EventTapThread::stopTapThread() {
    if (!runLoop_ || !thread_.joinable()) {
        return;
    }
    cancelled_->store(true);
    if (source_) {
        runLoop_->removeSource(source_);
    }
    runLoop_->stop();
    bool exited = false;
    if (didExit_ && !isEventTapThread) {
        std::shared_ptr<Exit> didExit = didExit_;
        exited = didExit->condition->waitUntil(runtime().uptime() + exitWait,
                                               [didExit] { return didExit->exited; });
    }
    // A thread that did not finish in time ends on its own later: its loop has
    // neither the source nor further work. (When the last owner of the tap
    // lets go on the tap thread itself, the thread cannot wait for itself.)
    if (exited) {
        thread_.join();
    } else {
        thread_.detach();
    }
    cancelled_.reset();
    source_.reset();
    didExit_.reset();
    runLoop_.reset();
}

}  // namespace vorsett
