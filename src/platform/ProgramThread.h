#pragma once

#include <thread>
#include <utility>

#include "platform/CrashSignalReports.h"

namespace vorsett {

// Starts a thread of the program's own running `body`. The thread has a
// signal stack of its own for its whole life, so that a crash on it, a stack
// overflow included, leaves its report like one on the main thread. Every
// thread the program starts is started this way.
template <class Body>
std::thread startProgramThread(Body body) {
    return std::thread([body = std::move(body)]() mutable {
        CrashSignalReports::ThreadSignalStack signalStack;
        body();
    });
}

}  // namespace vorsett
