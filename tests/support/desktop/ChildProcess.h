#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace vorsett::test {

// Starting and ending the processes of a test desktop. Every process started
// here is killed when the thread that started it ends, so nothing outlives a
// crashed test.
struct ChildProcess {
    struct Options {
        // Added to the environment the child inherits ("NAME=value").
        std::vector<std::string> environment;
        // 0: the child's process group is its own; -1: the caller's.
        pid_t group = -1;
        // Standard input, output and error (-1: /dev/null).
        int input = -1;
        int output = -1;
        int error = -1;
    };
    // The child's pid, or -1 when it could not be forked. A program that
    // cannot be run ends the child with status 127.
    static pid_t spawn(const std::vector<std::string>& arguments, const Options& options);

    // Asks `pid` to end (SIGTERM), waits a few seconds, then kills it.
    static void end(pid_t pid);

    // Waits for `pid` to end within `limit`; its exit status, or -1 when it
    // was killed by a signal or did not end in time (it is killed then).
    static int wait(pid_t pid, std::chrono::seconds limit);

    // One line from `fd` without its line feed; empty when nothing came
    // within `limit`.
    static std::string readLine(int fd, std::chrono::seconds limit = std::chrono::seconds(30));

    // Polls `condition` until it holds or `limit` passes. For readiness only,
    // never to measure anything. The limit only guards against a hang: it
    // is long enough for eight desktop tests sharing two cores with other
    // builds, and a condition that holds ends the wait at once.
    static bool waitFor(const std::function<bool()>& condition,
                        std::chrono::seconds limit = std::chrono::seconds(120));
};

}  // namespace vorsett::test
