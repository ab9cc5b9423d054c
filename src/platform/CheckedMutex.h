#pragma once

#include <atomic>
#include <mutex>
#include <thread>

namespace vorsett {

// A mutex that, in builds with assertions, knows which thread holds it, so
// that code which must run with it held can check that it does with
// `VORSETT_ASSERT_LOCK_HELD(mutex)` (see Confinement.h). It is used like
// `std::mutex`, through `std::lock_guard` or `std::unique_lock`.
class CheckedMutex {
  public:
    CheckedMutex() = default;
    CheckedMutex(const CheckedMutex&) = delete;
    CheckedMutex& operator=(const CheckedMutex&) = delete;

    void lock() {
        mutex_.lock();
        noteOwner(std::this_thread::get_id());
    }

    bool try_lock() {
        if (!mutex_.try_lock()) {
            return false;
        }
        noteOwner(std::this_thread::get_id());
        return true;
    }

    void unlock() {
        noteOwner(std::thread::id());
        mutex_.unlock();
    }

    // Whether the calling thread holds the lock. Always true where assertions
    // are compiled out, as nothing is recorded there.
    bool isHeldByCurrentThread() const {
#ifndef NDEBUG
        return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id();
#else
        return true;
#endif
    }

  private:
    void noteOwner([[maybe_unused]] std::thread::id owner) {
#ifndef NDEBUG
        owner_.store(owner, std::memory_order_relaxed);
#endif
    }

    std::mutex mutex_;
#ifndef NDEBUG
    // Only the holder writes it and only to itself or nobody, so a thread
    // reading its own id here is certain it holds the lock.
    std::atomic<std::thread::id> owner_{};
#endif
};

}  // namespace vorsett
