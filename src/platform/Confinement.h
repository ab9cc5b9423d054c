#pragma once

#include <cstdio>
#include <cstdlib>

#include "platform/CheckedMutex.h"
#include "platform/Runtime.h"

// Queue confinement, checked. A method that must run on one serial queue says
// so with `VORSETT_ASSERT_ON_QUEUE(queue)` (or `VORSETT_ASSERT_MAIN_QUEUE()`)
// as its first statement. The check is compiled in wherever assertions are (the
// sanitizer build runs every test with it) and costs nothing in release builds.
// Code that must run with a lock held says so with
// `VORSETT_ASSERT_LOCK_HELD(mutex)`, `mutex` being a `CheckedMutex`.

namespace vorsett::detail {

[[noreturn]] inline void confinementViolated(const char* expected, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: not running on %s\n", file, line, expected);
    std::abort();
}

}  // namespace vorsett::detail

#ifndef NDEBUG
#define VORSETT_ASSERT_ON_QUEUE(queue)                                                   \
    do {                                                                                 \
        if (!(queue).isCurrent()) {                                                      \
            ::vorsett::detail::confinementViolated("queue " #queue, __FILE__, __LINE__); \
        }                                                                                \
    } while (false)
#define VORSETT_ASSERT_MAIN_QUEUE()                                                       \
    do {                                                                                  \
        if (!::vorsett::runtime().mainQueue()->isCurrent()) {                             \
            ::vorsett::detail::confinementViolated("the main queue", __FILE__, __LINE__); \
        }                                                                                 \
    } while (false)
#define VORSETT_ASSERT_LOCK_HELD(mutex)                                                    \
    do {                                                                                   \
        if (!(mutex).isHeldByCurrentThread()) {                                            \
            ::vorsett::detail::confinementViolated("holding " #mutex, __FILE__, __LINE__); \
        }                                                                                  \
    } while (false)
#else
#define VORSETT_ASSERT_ON_QUEUE(queue) ((void)0)
#define VORSETT_ASSERT_MAIN_QUEUE() ((void)0)
#define VORSETT_ASSERT_LOCK_HELD(mutex) ((void)0)
#endif
