#include "platform/HeapSettings.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "platform/VirtualRuntime.h"

// The sanitizer's allocator replaces the heap these settings are for. g++ says
// it is built in by a macro, clang by a feature.
#if defined(__SANITIZE_ADDRESS__)
#define VORSETT_HEAP_IS_THE_SANITIZERS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORSETT_HEAP_IS_THE_SANITIZERS 1
#endif
#endif

namespace vorsett {
namespace {

long minorFaultsOfThisThread() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// Writes every page of a fresh block of `size` bytes, then frees it.
void useBlock(std::size_t size) {
    char* block = static_cast<char*>(std::malloc(size));
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, size);
    // Keeps the compiler from dropping the block as unused.
    asm volatile("" : : "r"(block) : "memory");
    std::free(block);
}

// The size of a session's largest tables at a hundred thousand windows, and
// more: by default such a block would be mapped afresh for each use.
TEST(HeapSettingsTest, AFreedLargeBlockIsUsedAgainWithoutFaultingItsPagesIn) {
#if defined(VORSETT_HEAP_IS_THE_SANITIZERS)
    GTEST_SKIP() << "the sanitizer's allocator has settings of its own";
#endif
    keepLargeBlocksInHeap();
    constexpr std::size_t size = 24 * 1024 * 1024;
    useBlock(size);
    const long before = minorFaultsOfThisThread();
    useBlock(size);
    // 6,144 pages; a few may belong to the allocator's own bookkeeping.
    EXPECT_LT(minorFaultsOfThisThread() - before, 32);
}

// Given back, the same block has to be faulted in afresh: its pages went to
// the system even though the heap keeps large blocks.
TEST(HeapSettingsTest, FreedMemoryGivenBackLeavesTheHeapWithoutTheBlocksPages) {
#if defined(VORSETT_HEAP_IS_THE_SANITIZERS)
    GTEST_SKIP() << "the sanitizer's allocator has settings of its own";
#endif
    keepLargeBlocksInHeap();
    constexpr std::size_t size = 24 * 1024 * 1024;
    useBlock(size);
    returnFreedMemory();
    const long before = minorFaultsOfThisThread();
    useBlock(size);
    EXPECT_GT(minorFaultsOfThisThread() - before, 4096);
}

// The same for a block a worker thread used and freed: with a heap of its
// own the thread's freed block stayed resident whatever was given back. Its
// own process, since the heaps are settled by the first threads.
TEST(HeapSettingsDeathTest, FreedMemoryOfAWorkerThreadIsGivenBackToo) {
#if defined(VORSETT_HEAP_IS_THE_SANITIZERS)
    GTEST_SKIP() << "the sanitizer's allocator has settings of its own";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            shareHeapsBetweenThreads();
            keepLargeBlocksInHeap();
            constexpr std::size_t size = 24 * 1024 * 1024;
            std::thread([] { useBlock(size); }).join();
            returnFreedMemory();
            long faults = 0;
            std::thread([&faults] {
                const long before = minorFaultsOfThisThread();
                useBlock(size);
                faults = minorFaultsOfThisThread() - before;
            }).join();
            std::_Exit(faults > 4096 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(FreedMemoryReturnTest, GivesBackOnceAfterTheLastBurstHasBeenQuietLongEnough) {
    auto runtime = std::make_shared<VirtualRuntime>();
    int givenBack = 0;
    auto freed = std::make_unique<FreedMemoryReturn>(runtime->mainQueue(), 10,
                                                     [&givenBack] { ++givenBack; });
    // Nothing is done, and nothing waits, while no work was done.
    runtime->advance(60);
    EXPECT_EQ(givenBack, 0);

    // Bursts 4 s apart keep moving it later.
    freed->workEnded();
    runtime->advance(4);
    freed->workEnded();
    runtime->advance(4);
    freed->workEnded();
    runtime->advance(9.5);
    EXPECT_EQ(givenBack, 0);
    runtime->advance(1);
    EXPECT_EQ(givenBack, 1);
    runtime->advance(60);
    EXPECT_EQ(givenBack, 1);

    // Gone before its time, it gives nothing back.
    freed->workEnded();
    freed.reset();
    runtime->advance(60);
    EXPECT_EQ(givenBack, 1);
}

}  // namespace
}  // namespace vorsett
