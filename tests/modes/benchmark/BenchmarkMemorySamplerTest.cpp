#include "modes/benchmark/BenchmarkMemorySampler.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/VirtualRuntime.h"

namespace vorsett {
namespace {

using Summary = BenchmarkMemorySampler::Summary;

struct SamplerWorld {
    std::shared_ptr<VirtualRuntime> runtime = std::make_shared<VirtualRuntime>();
    ScopedInstall<Runtime> installed{runtime};
    // The readings handed out in turn; the last repeats.
    std::vector<double> readings{1};
    std::size_t next = 0;

    std::shared_ptr<BenchmarkMemorySampler> make(std::function<double()> now = nullptr) {
        if (!now) {
            now = [runtime = runtime] { return runtime->uptime(); };
        }
        return BenchmarkMemorySampler::make(
            0.005,
            [this] {
                const double value = readings[std::min(next, readings.size() - 1)];
                ++next;
                return value;
            },
            std::move(now));
    }
    void start(BenchmarkMemorySampler& sampler) {
        sampler.queue()->async([&sampler] { sampler.start(); });
        runtime->runUntilIdle();
    }
};

TEST(BenchmarkMemorySamplerTest, SamplesOnItsTimerUntilStopped) {
    SamplerWorld world;
    world.readings = {10, 30, 20, 25};
    auto sampler = world.make();
    world.start(*sampler);
    world.runtime->advance(0.0151);  // three ticks: 5, 10 and 15 ms
    const Summary summary = sampler->stop();
    EXPECT_EQ(summary.sampleCount, 5);  // start, three ticks, the final sample
    EXPECT_EQ(summary.peakMegabytes, 30);
    EXPECT_NEAR(summary.elapsedMilliseconds, 15.1, 1e-9);
    EXPECT_NEAR(summary.largestGapMilliseconds, 5, 1e-9);
    EXPECT_EQ(summary.gapsOverFlagThreshold, 0);

    // Stopped for good: no more ticks, the same figures, no restart.
    world.runtime->advance(1);
    sampler->queue()->async([&] { sampler->start(); });
    world.runtime->runUntilIdle();
    EXPECT_EQ(sampler->stop(), summary);
}

TEST(BenchmarkMemorySamplerTest, StoppedRightAfterStartHasTwoSamplesAndTheirGap) {
    // A gap of exactly 20 ms is not flagged; a longer one is.
    for (const auto& [gap, flagged] :
         std::vector<std::pair<double, std::int64_t>>{{0.02, 0}, {0.0200001, 1}, {0.003, 0}}) {
        SamplerWorld world;
        std::vector<double> times{0, gap};
        std::size_t calls = 0;
        auto sampler = world.make([&] { return times[std::min(calls++, times.size() - 1)]; });
        world.start(*sampler);
        const Summary summary = sampler->stop();
        EXPECT_EQ(summary.sampleCount, 2);
        EXPECT_DOUBLE_EQ(summary.elapsedMilliseconds, gap * 1000);
        EXPECT_DOUBLE_EQ(summary.largestGapMilliseconds, gap * 1000);
        EXPECT_EQ(summary.gapsOverFlagThreshold, flagged) << gap;
    }
}

TEST(BenchmarkMemorySamplerTest, NeverStartedReportsZeros) {
    SamplerWorld world;
    EXPECT_EQ(world.make()->stop(), Summary{});
}

TEST(BenchmarkMemorySamplerTest, FailedReadingsCountAsZeroAndNeverLowerThePeak) {
    SamplerWorld world;
    world.readings = {0, 12, 0};
    auto sampler = world.make();
    world.start(*sampler);
    world.runtime->advance(0.006);
    EXPECT_EQ(sampler->stop().peakMegabytes, 12);

    SamplerWorld failing;
    failing.readings = {0};
    auto none = failing.make();
    failing.start(*none);
    EXPECT_EQ(none->stop().peakMegabytes, 0);
}

TEST(BenchmarkMemorySamplerTest, GateHoldsRequestsUntilOpenedThenPassesThem) {
    std::vector<int> provided;
    int next = 0;
    BenchmarkCaptureGate gate([&](ShareableContentCompletion) { provided.push_back(next++); });
    gate.requestShareableContent({});
    gate.requestShareableContent({});
    EXPECT_TRUE(provided.empty());
    gate.open();
    EXPECT_EQ(provided, (std::vector<int>{0, 1}));
    gate.requestShareableContent({});
    EXPECT_EQ(provided, (std::vector<int>{0, 1, 2}));
}

TEST(BenchmarkMemorySamplerTest, GateForwardsOutsideItsLock) {
    // A provider that asks again at once must not deadlock the gate.
    std::shared_ptr<BenchmarkCaptureGate> gate;
    int calls = 0;
    gate = std::make_shared<BenchmarkCaptureGate>([&](ShareableContentCompletion) {
        if (++calls == 1) {
            gate->requestShareableContent({});
        }
    });
    gate->requestShareableContent({});
    gate->open();
    EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace vorsett
