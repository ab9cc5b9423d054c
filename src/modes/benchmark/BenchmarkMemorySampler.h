#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/CheckedMutex.h"
#include "platform/Runtime.h"
#include "previews/PreviewCache.h"

namespace vorsett {

class ProcessMeasurements;

// The process's memory footprint in megabytes of 1,048,576 bytes; 0 when it
// cannot be read.
double physicalFootprintMegabytes(ProcessMeasurements& measurements);

// Reads the memory footprint on a timer of its own, on a queue of its own,
// while one phase of the benchmark runs, and reduces the readings to their
// peak and to how regularly they were actually taken. Runs at most once.
class BenchmarkMemorySampler : public std::enable_shared_from_this<BenchmarkMemorySampler> {
  public:
    // A gap between two samples longer than this is counted as flagged.
    static constexpr double flagThresholdSeconds = 0.02;

    struct Summary {
        double peakMegabytes = 0;
        std::int64_t sampleCount = 0;
        double elapsedMilliseconds = 0;
        double largestGapMilliseconds = 0;
        std::int64_t gapsOverFlagThreshold = 0;

        nlohmann::json toJson() const;
        friend bool operator==(const Summary&, const Summary&) = default;
    };

    // `now` answers seconds on a monotonic clock. Starts nothing.
    static std::shared_ptr<BenchmarkMemorySampler> make(double interval,
                                                        std::function<double()> read,
                                                        std::function<double()> now);

    // Takes the first sample and starts the timer; on the sampler's queue
    // (`startSynchronously` gets there from elsewhere). A second call, before
    // or after `stop`, does nothing.
    void start();
    void startSynchronously();
    // Takes a final sample, stops the timer and answers the summary; from any
    // queue but the sampler's own. Later calls answer the same figures.
    Summary stop();

    const std::shared_ptr<SerialQueue>& queue() const { return queue_; }

  private:
    BenchmarkMemorySampler(double interval, std::function<double()> read,
                           std::function<double()> now);
    void recordSample();
    Summary summary() const;

    const double interval_;
    const std::function<double()> read_;
    const std::function<double()> now_;
    const std::shared_ptr<SerialQueue> queue_;
    // Everything below is touched on `queue_` only.
    std::shared_ptr<RepeatingTimer> timer_;
    bool isRunning_ = false;
    bool hasStarted_ = false;
    std::optional<double> startedAt_;
    std::optional<double> lastSampleAt_;
    double peak_ = 0;
    std::int64_t sampleCount_ = 0;
    double largestGap_ = 0;
    std::int64_t flaggedGapCount_ = 0;
};

// Holds back the preview cache's requests for shareable windows until the
// benchmark opens it, so that no capture runs while the overlay's first
// phase is measured without previews. Any thread.
class BenchmarkCaptureGate {
  public:
    explicit BenchmarkCaptureGate(PreviewCache::ShareableContentProvider provider);

    // The preview cache's source of shareable windows.
    void requestShareableContent(ShareableContentCompletion completion);
    // Lets the held requests through, in the order they were made, and every
    // later one at once. The gate never closes again.
    void open();

  private:
    const PreviewCache::ShareableContentProvider provider_;
    CheckedMutex lock_;
    bool isOpen_ = false;
    std::vector<std::function<void()>> deferredRequests_;
};

}  // namespace vorsett
