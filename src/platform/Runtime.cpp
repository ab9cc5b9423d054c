#include "platform/Runtime.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace vorsett {

namespace {

// Below this interval a repeating timer would spin; shorter requests are
// raised to it.
constexpr double minimumTimerInterval = 0.0001;

// A repeating timer built from delayed work on its queue, so that it behaves
// the same on every runtime. Each pending tick holds the timer; the timer holds
// its pending tick only weakly, so a runtime that drops its work frees both.
class QueueTimer final : public RepeatingTimer, public std::enable_shared_from_this<QueueTimer> {
  public:
    QueueTimer(Runtime& runtime, std::shared_ptr<SerialQueue> queue, double interval,
               double tolerance, std::function<void()> tick)
        : runtime_(runtime),
          queue_(std::move(queue)),
          interval_(interval),
          tolerance_(tolerance),
          tick_(std::move(tick)) {}

    void start() { arm(runtime_.uptime() + interval_); }

    void cancel() override {
        cancelled_.store(true, std::memory_order_release);
        std::shared_ptr<WorkItem> pending;
        {
            std::lock_guard lock(mutex_);
            pending = pending_.lock();
            pending_.reset();
        }
        if (pending) {
            pending->cancel();
        }
    }
    bool isCancelled() const override { return cancelled_.load(std::memory_order_acquire); }
    double interval() const override { return interval_; }
    double tolerance() const override { return tolerance_.load(std::memory_order_relaxed); }
    void setTolerance(double seconds) override {
        tolerance_.store(seconds, std::memory_order_relaxed);
    }

  private:
    void arm(double fireAt) {
        auto self = shared_from_this();
        auto item = std::make_shared<WorkItem>([self, fireAt] { self->fire(fireAt); });
        {
            std::lock_guard lock(mutex_);
            if (isCancelled()) {
                return;
            }
            pending_ = item;
        }
        queue_->asyncAfter(fireAt - runtime_.uptime(), item);
    }

    void fire(double scheduledAt) {
        if (isCancelled()) {
            return;
        }
        // Keep to the grid of the first tick; skip grid times already past.
        double next = scheduledAt + interval_;
        const double now = runtime_.uptime();
        if (next <= now) {
            next += std::ceil((now - next) / interval_) * interval_;
            if (next <= now) {
                next += interval_;
            }
        }
        arm(next);
        if (tick_) {
            tick_();
        }
    }

    Runtime& runtime_;
    std::shared_ptr<SerialQueue> queue_;
    const double interval_;
    std::atomic<double> tolerance_;
    std::function<void()> tick_;
    std::atomic<bool> cancelled_{false};
    std::mutex mutex_;
    std::weak_ptr<WorkItem> pending_;
};

}  // namespace

std::shared_ptr<RepeatingTimer> Runtime::scheduleRepeatingTimer(std::shared_ptr<SerialQueue> queue,
                                                                double interval, double tolerance,
                                                                std::function<void()> tick) {
    if (!(interval >= minimumTimerInterval)) {
        interval = minimumTimerInterval;
    }
    auto timer = std::make_shared<QueueTimer>(*this, std::move(queue), interval,
                                              std::max(0.0, tolerance), std::move(tick));
    timer->start();
    return timer;
}

}  // namespace vorsett
