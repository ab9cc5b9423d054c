#pragma once

#include <functional>
#include <memory>
#include <mutex>

namespace vorsett {

class SerialQueue;
class WorkItem;

// Keeps the memory of large blocks the program frees in its heap for the next
// ones instead of giving it back to the system. A switch session of tens of
// thousands of windows builds tables of megabytes and frees them when the
// overlay closes; given back at once, a session that follows soon would
// fault every page of them in again (`FreedMemoryReturn` gives them back
// only once the program has been quiet for a while). Called once, first
// thing in `main`, before other threads start.
void keepLargeBlocksInHeap();

// Lets the program's threads share one heap instead of each taking one of
// its own. A resident program's threads mostly wait; a heap of their own
// each keeps its free pages and its partly used ones apart from every other
// heap's, megabytes in all, to save an allocation the rare wait for another
// thread's. One heap, not two: the system allocator gives back the free top
// of its first heap only, so a second heap kept the size of the largest
// burst a worker thread ever had (its previews being scaled, the answers of
// the accessibility bus) for good. Called once, first thing in `main`, before
// other threads start.
void shareHeapsBetweenThreads();

// Gives the free memory of every heap of the process back to the system: the
// kept large blocks, and the free pages between blocks still in use that the
// heap never gives back by itself.
void returnFreedMemory();

// Gives back the memory a burst of work freed once the program has been
// quiet for a while after it. What a switch or the first read of the desktop
// builds and drops (window lists, previews being scaled, answers of the
// accessibility bus) stays in the threads' heaps otherwise, and a resident
// program would keep the size of its busiest moment for good. Each burst
// moves the return later, so work that goes on pays nothing for it; nothing
// waits while nothing happened.
class FreedMemoryReturn {
  public:
    // `giveBack` runs on `queue`, `quietSeconds` after the last
    // `workEnded()`.
    FreedMemoryReturn(std::shared_ptr<SerialQueue> queue, double quietSeconds,
                      std::function<void()> giveBack = returnFreedMemory);
    ~FreedMemoryReturn();
    FreedMemoryReturn(const FreedMemoryReturn&) = delete;
    FreedMemoryReturn& operator=(const FreedMemoryReturn&) = delete;

    // A burst of work is over; any thread.
    void workEnded();

  private:
    const std::shared_ptr<SerialQueue> queue_;
    const double quietSeconds_;
    const std::function<void()> giveBack_;
    std::mutex mutex_;
    std::shared_ptr<WorkItem> pending_;  // guarded by mutex_
};

}  // namespace vorsett
