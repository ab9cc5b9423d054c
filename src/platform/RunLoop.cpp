#include "platform/RunLoop.h"

#include <algorithm>

namespace vorsett {

std::shared_ptr<RunLoop> RunLoop::current() {
    thread_local std::shared_ptr<RunLoop> loop = std::make_shared<RunLoop>();
    return loop;
}

void RunLoop::run() {
    for (;;) {
        std::function<void()> block;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopRequested_ || !blocks_.empty(); });
            if (stopRequested_) {
                stopRequested_ = false;
                return;
            }
            block = std::move(blocks_.front());
            blocks_.pop_front();
        }
        block();
    }
}

void RunLoop::stop() {
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
    }
    wake_.notify_all();
}

void RunLoop::addSource(const std::shared_ptr<RunLoopSource>& source) {
    {
        std::lock_guard lock(mutex_);
        if (std::find(sources_.begin(), sources_.end(), source) != sources_.end()) {
            return;
        }
        sources_.push_back(source);
    }
    source->scheduled(shared_from_this());
}

void RunLoop::removeSource(const std::shared_ptr<RunLoopSource>& source) {
    {
        std::lock_guard lock(mutex_);
        auto found = std::find(sources_.begin(), sources_.end(), source);
        if (found == sources_.end()) {
            return;
        }
        sources_.erase(found);
    }
    source->cancelled(shared_from_this());
}

bool RunLoop::containsSource(const std::shared_ptr<RunLoopSource>& source) const {
    std::lock_guard lock(mutex_);
    return std::find(sources_.begin(), sources_.end(), source) != sources_.end();
}

void RunLoop::perform(std::function<void()> block) {
    {
        std::lock_guard lock(mutex_);
        blocks_.push_back(std::move(block));
    }
    wake_.notify_all();
}

}  // namespace vorsett
