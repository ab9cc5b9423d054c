#include "platform/CheckedMutex.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "platform/Confinement.h"

namespace vorsett {
namespace {

TEST(CheckedMutexTest, KnowsWhetherTheCallingThreadHoldsIt) {
    CheckedMutex mutex;
    {
        std::lock_guard guard(mutex);
        EXPECT_TRUE(mutex.isHeldByCurrentThread());
        bool heldElsewhere = true;
        std::thread([&] { heldElsewhere = mutex.isHeldByCurrentThread(); }).join();
#ifndef NDEBUG
        EXPECT_FALSE(heldElsewhere);
#endif
    }
#ifndef NDEBUG
    EXPECT_FALSE(mutex.isHeldByCurrentThread());
    ASSERT_TRUE(mutex.try_lock());
    EXPECT_TRUE(mutex.isHeldByCurrentThread());
    mutex.unlock();
    EXPECT_FALSE(mutex.isHeldByCurrentThread());
#endif
}

#if !defined(NDEBUG) && GTEST_HAS_DEATH_TEST
TEST(CheckedMutexDeathTest, ALockHeldAssertionStopsACallerWithoutTheLock) {
    CheckedMutex mutex;
    auto unlocked = [&] { VORSETT_ASSERT_LOCK_HELD(mutex); };
    EXPECT_DEATH(unlocked(), "holding mutex");
}
#endif

}  // namespace
}  // namespace vorsett
