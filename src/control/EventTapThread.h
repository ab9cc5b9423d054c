#pragma once

#include <atomic>
#include <memory>
#include <string_view>
#include <thread>

#include "platform/Log.h"
#include "platform/RunLoop.h"

namespace vorsett {

// A thread of its own, with its own run loop, for the interceptor's event tap:
// keys are filtered even while the main thread is busy laying out or drawing.
// The thread does nothing but run its loop with the tap's source in it, so the
// tap callback runs on this thread. Started and stopped on the main queue.
class EventTapThread {
  public:
    static constexpr std::string_view threadName = "app.quorvell.Vorsett.EventTap";
    // The thread's niceness: above ordinary work, so that keys are still
    // filtered promptly on a busy machine (a slow tap is disabled by the
    // window system, and every key waits for it). Raising it needs the right
    // to (CAP_SYS_NICE, or a nice limit that allows it); without that the
    // thread keeps the niceness it inherits, and the first start says so.
    static constexpr int niceness = -10;
    // How long `stopTapThread` waits for the thread to finish.
    static constexpr double exitWait = 1.0;

    EventTapThread() = default;
    ~EventTapThread();
    EventTapThread(const EventTapThread&) = delete;
    EventTapThread& operator=(const EventTapThread&) = delete;

    // Starts the thread and returns once its run loop hosts `source`. Does
    // nothing (and adds nothing) while a thread runs.
    void startTapThread(std::shared_ptr<RunLoopSource> source);
    // Ends the thread: returns once it finished or after `exitWait` seconds,
    // whichever comes first. Does nothing while no thread runs.
    void stopTapThread();

    bool isRunning() const { return runLoop_ != nullptr; }

    // `threadName` on the event-tap thread, empty on any other.
    static std::string_view currentThreadName();

  private:
    struct Exit;

    Logger log_{"ShortcutInterceptor"};
    // Whether the note about a priority that could not be raised was written.
    bool loggedPriorityNote_ = false;
    std::thread thread_;
    std::shared_ptr<std::atomic<bool>> cancelled_;
    std::shared_ptr<RunLoopSource> source_;
    std::shared_ptr<Exit> didExit_;
    std::shared_ptr<RunLoop> runLoop_;
};

}  // namespace vorsett
