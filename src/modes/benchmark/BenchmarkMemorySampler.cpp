#include "modes/benchmark/BenchmarkMemorySampler.h"

#include <cassert>

#include "modes/benchmark/SyntheticBenchmarkFormat.h"
#include "platform/Confinement.h"
#include "platform/ProcessMeasurements.h"

namespace vorsett {

double physicalFootprintMegabytes(ProcessMeasurements& measurements) {
    std::optional<std::int64_t> bytes = measurements.physicalFootprintBytes();
    return bytes ? static_cast<double>(*bytes) / 1048576.0 : 0.0;
}

nlohmann::json BenchmarkMemorySampler::Summary::toJson() const {
    return {
        {"peakMegabytes", peakMegabytes},
        {"sampleCount", sampleCount},
        {"elapsedMilliseconds", elapsedMilliseconds},
        {"largestGapMilliseconds", largestGapMilliseconds},
        {"gapsOverFlagThreshold", gapsOverFlagThreshold},
    };
}

std::shared_ptr<BenchmarkMemorySampler> BenchmarkMemorySampler::make(double interval,
                                                                     std::function<double()> read,
                                                                     std::function<double()> now) {
    return std::shared_ptr<BenchmarkMemorySampler>(
        new BenchmarkMemorySampler(interval, std::move(read), std::move(now)));
}

BenchmarkMemorySampler::BenchmarkMemorySampler(double interval, std::function<double()> read,
                                               std::function<double()> now)
    : interval_(interval),
      read_(std::move(read)),
      now_(std::move(now)),
      queue_(runtime().makeQueue("app.quorvell.Vorsett.benchmark-sampler",
                                 QualityOfService::userInteractive)) {}

void BenchmarkMemorySampler::recordSample() {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    if (!isRunning_) {
        return;
    }
    const double time = now_();
    const double value = read_();
    if (lastSampleAt_) {
        const double gap = time - *lastSampleAt_;
        if (gap >= largestGap_) {
            largestGap_ = gap;
        }
        if (gap > flagThresholdSeconds) {
            ++flaggedGapCount_;
        }
    } else {
        startedAt_ = time;
    }
    lastSampleAt_ = time;
    if (sampleCount_ == 0 || peak_ <= value) {
        peak_ = value;
    }
    ++sampleCount_;
}

void BenchmarkMemorySampler::start() {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    if (hasStarted_) {
        return;
    }
    hasStarted_ = true;
    isRunning_ = true;
    // The first sample is taken at once, so every started sampler has one
    // before the phase's first action.
    recordSample();
    std::weak_ptr<BenchmarkMemorySampler> weak = weak_from_this();
    timer_ = runtime().scheduleRepeatingTimer(queue_, interval_, 0, [weak] {
        if (std::shared_ptr<BenchmarkMemorySampler> sampler = weak.lock()) {
            sampler->recordSample();
        }
    });
}

void BenchmarkMemorySampler::startSynchronously() {
    assert(!queue_->isCurrent() && "a synchronous start from the sampler's own queue");
    queue_->sync([this] { start(); });
}

BenchmarkMemorySampler::Summary BenchmarkMemorySampler::stop() {
    assert(!queue_->isCurrent() && "stop waits for the sampler's queue");
    return queue_->syncValue([this] {
        if (isRunning_) {
            recordSample();
            isRunning_ = false;
            if (timer_) {
                timer_->cancel();
                timer_.reset();
            }
        }
        return summary();
    });
}

BenchmarkMemorySampler::Summary BenchmarkMemorySampler::summary() const {
    Summary result;
    result.peakMegabytes = peak_;
    result.sampleCount = sampleCount_;
    result.elapsedMilliseconds =
        startedAt_ && lastSampleAt_ ? millisecondsOf(*lastSampleAt_ - *startedAt_) : 0;
    result.largestGapMilliseconds = millisecondsOf(largestGap_);
    result.gapsOverFlagThreshold = flaggedGapCount_;
    return result;
}

BenchmarkCaptureGate::BenchmarkCaptureGate(PreviewCache::ShareableContentProvider provider)
    : provider_(std::move(provider)) {}

void BenchmarkCaptureGate::requestShareableContent(ShareableContentCompletion completion) {
    {
        std::lock_guard guard(lock_);
        if (!isOpen_) {
            deferredRequests_.push_back([this, completion = std::move(completion)]() mutable {
                provider_(std::move(completion));
            });
            return;
        }
    }
    // Outside the lock: a provider that answers at once may ask again.
    provider_(std::move(completion));
}

void BenchmarkCaptureGate::open() {
    std::vector<std::function<void()>> requests;
    {
        std::lock_guard guard(lock_);
        isOpen_ = true;
        requests.swap(deferredRequests_);
    }
    for (std::function<void()>& request : requests) {
        request();
    }
}

}  // namespace vorsett
