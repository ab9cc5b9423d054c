#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "inventory/QueueWorkStatistics.h"
#include "modes/benchmark/BenchmarkConfiguration.h"
#include "modes/benchmark/BenchmarkMemorySampler.h"
#include "modes/benchmark/SyntheticBenchmarkFormat.h"
#include "platform/Geometry.h"
#include "platform/Screens.h"

namespace vorsett {

// The live benchmark's working record and the pieces of its result document.
struct PerformanceBenchmarkFormat {
    using Timing = SyntheticBenchmarkFormat::Timing;

    struct PhaseMemory {
        double startMilliseconds = 0;
        double endMilliseconds = 0;
        BenchmarkMemorySampler::Summary sampling;
    };

    struct AccessibilityMeasurement {
        std::int64_t requestsThroughColdPreparation = 0;
        std::int64_t requestsDuringWarmPreparations = 0;
        std::int64_t requestsFromCloseToEnd = 0;
        double secondsFromCloseToEnd = 0;
        double coldSnapshotQueueWaitMilliseconds = 0;
        double coldSnapshotServiceMilliseconds = 0;
        Timing warmSnapshotQueueWait;
        Timing warmSnapshotService;
        QueueWorkStatistics queueWorkThroughPreparation;
        QueueWorkStatistics queueWorkFromCloseToEnd;
    };

    // What the live run measured, filled step by step.
    struct LiveMeasurement {
        double preparationMilliseconds = 0;
        double coldOverlay = 0;
        std::int64_t windowCount = 0;
        std::int64_t nonVisibleWindowCount = 0;
        std::int64_t targetCount = 0;
        bool hasScreenRecordingPermission = false;
        std::string displayVisibility;
        std::int64_t visiblePanelCount = 0;
        std::int64_t requestedPreviewCount = 0;
        std::string previewStatus;
        std::int64_t previewCount = 0;
        std::int64_t previewCacheCostBytes = 0;
        std::vector<Rect> panelOnlyPanelFrames;
        std::vector<Rect> firstPreviewPanelFrames;
        std::vector<Rect> warmedPreviewPanelFrames;
        std::optional<PhaseMemory> panelOnlyPhase;
        std::optional<PhaseMemory> firstPreviewPhase;
        std::optional<PhaseMemory> warmedPreviewPhase;
        std::optional<PhaseMemory> heldPreviewPhase;
        std::optional<PhaseMemory> repeatedSelectionPhase;
        std::vector<double> graphicsSelectionMilliseconds;
        double freshIdleMemory = 0;
        double warmedPreviewMemory = 0;
        double closeMilliseconds = 0;
        double fiveSecondSettledMemory = 0;
        double thirtySecondSettledMemory = 0;
        bool controllerRetainedAtThirtySeconds = false;
        double teardownStartMilliseconds = 0;
        double memoryBeforeTeardown = 0;
        double memoryFiveSecondsAfterTeardown = 0;
        bool controllerReleasedAfterTeardown = false;
        std::optional<double> idleCPUPercent;
        std::optional<double> idleWakeupsPerMinute;
        AccessibilityMeasurement accessibility;
        std::int64_t accessibilityRequestsAtClose = 0;
    };

    // The running executable as the result names it.
    struct Executable {
        std::string path = "unknown";
        std::string sha256 = "unknown";

        // The file at `path`, read whole; "unknown" for both when there is no
        // path or the file cannot be read.
        static Executable describe(const std::optional<std::filesystem::path>& path);
    };

    // Everything the result document is assembled from.
    struct Inputs {
        BenchmarkConfiguration configuration;
        LiveMeasurement live;
        std::vector<double> warmPreparationSamples;
        std::optional<SyntheticBenchmarkFormat::Result> synthetic;
        Executable executable;
        std::vector<Screen> screens;
    };
};

// The benchmark's result document.
nlohmann::json assembleBenchmarkResult(const PerformanceBenchmarkFormat::Inputs& inputs);

}  // namespace vorsett
