#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "shell/SingleInstance.h"

namespace vorsett {

// How a start of the resident program on one X server begins: it becomes
// the one instance there, or, with an instance already running, asks that
// one to reopen (show its window) and ends.
struct InstanceStart {
    enum class Kind {
        // This start holds the lock (`lock`) and is the instance.
        instance,
        // The running instance answered that it shows its window.
        reopened,
        // The wait was given up (`stopWaiting`).
        stopped,
        // The running instance took the request and did not answer in time,
        // or answered something else.
        unanswered,
        // The lock could not be taken (`error`).
        failed,
    };

    // Takes the lock at `lockPath`, waiting for it with
    // `Wait::untilReleased`. When another instance holds it, asks that one
    // on `channelPath` to reopen and waits at most `answerTimeout` seconds
    // for the answer. An instance that does not listen (yet, or any more) is
    // one just starting or quitting: it is asked again, and once it has gone
    // this start takes the lock instead. Between two tries `stopWaiting`
    // pauses a moment and answers whether to give up, as for
    // `SingleInstanceLock::acquire`; the wait for an answer is given up at
    // once when `stopDescriptor` becomes readable (a termination signal came),
    // since an instance that hangs would otherwise hold the start up until
    // `answerTimeout`.
    static InstanceStart begin(const std::filesystem::path& lockPath,
                               const std::filesystem::path& channelPath,
                               SingleInstanceLock::Wait wait,
                               const std::function<bool()>& stopWaiting, double answerTimeout,
                               int stopDescriptor = -1);

    Kind kind = Kind::failed;
    std::optional<SingleInstanceLock> lock;
    std::string error;
};

}  // namespace vorsett
