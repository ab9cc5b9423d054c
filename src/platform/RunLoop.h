#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vorsett {

class RunLoop;

// Something that delivers work into a run loop (an event tap's port, for one).
// The loop tells it when it is added and removed, so that it knows where to
// deliver.
class RunLoopSource {
  public:
    virtual ~RunLoopSource() = default;

    virtual void scheduled(const std::shared_ptr<RunLoop>& loop) = 0;
    virtual void cancelled(const std::shared_ptr<RunLoop>& loop) = 0;
};

// The run loop of one thread: the thread runs it, and other threads hand it
// work through its sources. Work runs one block at a time, in the order it
// was performed. A loop belongs to the thread that first asked for it.
class RunLoop : public std::enable_shared_from_this<RunLoop> {
  public:
    // The calling thread's loop, made on first use and kept while the thread
    // lives (and while anyone else holds it).
    static std::shared_ptr<RunLoop> current();

    RunLoop() = default;
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // Runs blocks until `stop` is called; a stop requested while the loop was
    // not running ends the next run at once. Only the owning thread calls it.
    void run();
    // Makes `run` return after the block it is running; any thread.
    void stop();

    // Any thread.
    void addSource(const std::shared_ptr<RunLoopSource>& source);
    void removeSource(const std::shared_ptr<RunLoopSource>& source);
    bool containsSource(const std::shared_ptr<RunLoopSource>& source) const;

    // Queues `block` to run inside `run` on the loop's thread; any thread.
    // Blocks still queued when the loop goes away are destroyed unrun.
    void perform(std::function<void()> block);

  private:
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> blocks_;
    std::vector<std::shared_ptr<RunLoopSource>> sources_;
    bool stopRequested_ = false;
};

}  // namespace vorsett
