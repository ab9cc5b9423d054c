#pragma once

#include <functional>
#include <memory>

#include "platform/ThreadRuntime.h"

namespace vorsett {

// Runs a `ThreadRuntime`'s main queue on Qt's event loop. While it exists it is
// the runtime's main wake handler: a wake (from any thread) posts one queued
// call to the GUI thread, and that call drains the work that is ready. It
// keeps the main queue's delayed work too, on a timer of Qt's loop, so an idle
// program's main-queue timers wake the GUI thread alone. So main-queue work runs inside
// `QCoreApplication::exec`, a nested event loop or `processEvents`, with no
// loop of our own.
//
// Make it on the GUI thread (the runtime's main thread) after the Qt
// application object exists, and destroy it there before the runtime. Once it
// is gone no main-queue work runs from Qt's loop, including calls it had
// already posted; work still waiting stays in the queue for the next host.
class QtMainLoop {
  public:
    explicit QtMainLoop(ThreadRuntime& runtime);
    ~QtMainLoop();

    QtMainLoop(const QtMainLoop&) = delete;
    QtMainLoop& operator=(const QtMainLoop&) = delete;

    // Runs Qt's event loop (and with it the main queue) until `done` answers
    // true or `limitSeconds` passed on the runtime's uptime clock; answers
    // `done()`. `done` is checked after each queue drain and every few
    // milliseconds, so it may watch state that workers set. For tests and for
    // start-up steps that must wait for main-queue work.
    bool pumpUntil(const std::function<bool()>& done, double limitSeconds);

  private:
    struct Shared;
    // Arms the delayed work's timer for `deadline` unless it is armed for an
    // earlier one. GUI thread only.
    static void armTimer(Shared& shared, ThreadRuntime& runtime, double deadline);
    ThreadRuntime& runtime_;
    std::shared_ptr<Shared> shared_;
};

}  // namespace vorsett
