#include "platform/HeapSettings.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/Runtime.h"

namespace vorsett {

void keepLargeBlocksInHeap() {
#if defined(__GLIBC__)
    // By default glibc maps blocks above 128 KiB on their own and unmaps them
    // when freed, and trims the heap's free top. It raises both limits after
    // the first mapped block is freed, but only to that block's size, so
    // whether a later session's tables come from kept memory or from fresh
    // pages depends on which blocks the process happened to free first.
    // These are the limits it would reach at most by itself, set from the
    // start.
    constexpr int largestHeapBlock = 32 * 1024 * 1024;
    ::mallopt(M_MMAP_THRESHOLD, largestHeapBlock);
    ::mallopt(M_TRIM_THRESHOLD, 2 * largestHeapBlock);
#endif
}

void shareHeapsBetweenThreads() {
#if defined(__GLIBC__)
    ::mallopt(M_ARENA_MAX, 1);
#endif
}

void returnFreedMemory() {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

FreedMemoryReturn::FreedMemoryReturn(std::shared_ptr<SerialQueue> queue, double quietSeconds,
                                     std::function<void()> giveBack)
    : queue_(std::move(queue)), quietSeconds_(quietSeconds), giveBack_(std::move(giveBack)) {}

FreedMemoryReturn::~FreedMemoryReturn() {
    std::lock_guard lock(mutex_);
    if (pending_) {
        pending_->cancel();
    }
}

void FreedMemoryReturn::workEnded() {
    // The item holds the work, not this object: a return still waiting when
    // the object goes is cancelled above and never runs.
    auto next = std::make_shared<WorkItem>(giveBack_);
    {
        std::lock_guard lock(mutex_);
        if (pending_) {
            pending_->cancel();
        }
        pending_ = next;
    }
    queue_->asyncAfter(quietSeconds_, std::move(next));
}

}  // namespace vorsett
