#include "platform/x11/AtspiBusConnector.h"

#include <algorithm>
#include <cassert>

#include "platform/Confinement.h"
#include "platform/Log.h"

namespace vorsett {

std::shared_ptr<AtspiBusConnector> AtspiBusConnector::start(Runtime& runtime, Opener open,
                                                            Connected connected) {
    std::shared_ptr<AtspiBusConnector> connector(new AtspiBusConnector(
        runtime.makeQueue("accessibility-bus", QualityOfService::utility),
        [&runtime] { return runtime.uptime(); }, std::move(open), std::move(connected)));
    hop(*connector->queue_, connector, [](AtspiBusConnector& self) { self.beginRound(); });
    return connector;
}

AtspiBusConnector::AtspiBusConnector(std::shared_ptr<SerialQueue> queue,
                                     std::function<double()> now, Opener open, Connected connected)
    : queue_(std::move(queue)),
      now_(std::move(now)),
      open_(std::move(open)),
      connected_(std::move(connected)),
      whyNotYet_("the accessibility bus has not answered yet") {}

std::optional<std::string> AtspiBusConnector::whyNotYet() const {
    std::lock_guard lock(mutex_);
    return whyNotYet_;
}

int AtspiBusConnector::attempts() const {
    std::lock_guard lock(mutex_);
    return attempts_;
}

void AtspiBusConnector::stopAndWait() {
    assert(!queue_->isCurrent() && "the connector is stopped by its owner, never by its own work");
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    queue_->sync([] {});
}

void AtspiBusConnector::tryNow() {
    hop(*queue_, weak_from_this(), [](AtspiBusConnector& self) {
        if (!self.holding_) {
            self.beginRound();
        }
    });
}

void AtspiBusConnector::lost(std::string why, std::function<void()> forget) {
    hop(*queue_, weak_from_this(),
        [why = std::move(why), forget = std::move(forget)](AtspiBusConnector& self) {
            static const Logger log{"AtspiBusConnector"};
            {
                std::lock_guard lock(self.mutex_);
                if (self.stopped_) {
                    return;
                }
                self.whyNotYet_ = why;
            }
            log.notice("tabs are not available until the accessibility bus is back: " + why);
            forget();
            self.holding_ = false;
            if (self.now_() - self.connectedAt_ >= longestPause) {
                self.pause_ = firstPause;
                self.beginRound();
                return;
            }
            const double pause = self.pause_;
            self.pause_ = std::min(self.pause_ * 2, longestPause);
            self.round_ += 1;
            hopAfter(*self.queue_, pause, self.weak_from_this(),
                     [round = self.round_](AtspiBusConnector& self) { self.attempt(round); });
        });
}

void AtspiBusConnector::beginRound() {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    // A retry already set for later belongs to the round before and does nothing.
    round_ += 1;
    attempt(round_);
}

void AtspiBusConnector::attempt(std::uint64_t round) {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    static const Logger log{"AtspiBusConnector"};
    if (round != round_ || holding_) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        if (stopped_) {
            return;
        }
    }
    std::string whyNot;
    std::shared_ptr<AtspiBus> bus = open_(whyNot);
    {
        std::lock_guard lock(mutex_);
        if (stopped_) {
            return;  // the bus, if any, closes here
        }
        ++attempts_;
        if (bus) {
            whyNotYet_.reset();
        } else {
            whyNotYet_ = whyNot.empty() ? "the accessibility bus did not answer" : whyNot;
        }
    }
    if (bus) {
        log.info("the accessibility bus answered; windows show their tabs");
        holding_ = true;
        connectedAt_ = now_();
        failures_ = 0;
        connected_(std::move(bus));
        return;
    }
    // Said once where the user sees it; the retries that follow are details.
    const std::string message = "tabs are not available: " + whyNotYet().value_or("") +
                                "; the accessibility bus is asked again in " +
                                std::to_string(static_cast<int>(pause_ * 1000)) + " ms";
    if (++failures_ == 1) {
        log.notice(message);
    } else {
        log.debug(message);
    }
    const double pause = pause_;
    pause_ = std::min(pause_ * 2, longestPause);
    hopAfter(*queue_, pause, weak_from_this(),
             [round](AtspiBusConnector& self) { self.attempt(round); });
}

}  // namespace vorsett
