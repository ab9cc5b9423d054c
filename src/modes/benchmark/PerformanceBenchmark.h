#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "control/PanelSurface.h"
#include "modes/benchmark/PerformanceBenchmarkFormat.h"
#include "platform/PermissionProviding.h"
#include "platform/Screens.h"
#include "platform/UserDefaults.h"

namespace vorsett {

class AppSettings;
class BenchmarkCaptureGate;
class MRUStore;
class PreviewCache;
class ProcessMeasurements;
class SwitcherPanelController;
class SyntheticBenchmark;
class WindowTracker;

// The performance benchmark: drives a private copy of the switcher over the
// desktop's real windows (snapshot preparations, the overlay's first opening,
// memory with and without previews, settling, idle cost and teardown), then
// the synthetic measurements at fixed list sizes, and prints one JSON
// document. Every step is a closure on the main queue scheduled by the one
// before; nothing blocks the main queue but the synthetic timed loops.
class PerformanceBenchmark : public std::enable_shared_from_this<PerformanceBenchmark> {
  public:
    using Configuration = BenchmarkConfiguration;
    using LiveMeasurement = PerformanceBenchmarkFormat::LiveMeasurement;
    using PhaseMemory = PerformanceBenchmarkFormat::PhaseMemory;
    using SyntheticResult = SyntheticBenchmarkFormat::Result;

    // What the synthetic stage is handed; it answers once, on the main queue.
    struct SyntheticStage {
        std::shared_ptr<WindowTracker> tracker;
        std::shared_ptr<UserDefaults> defaults;
        std::vector<std::int64_t> targetCounts;
        double hiddenSurfaceReleaseDelay = 10;
    };
    using SyntheticRunner =
        std::function<void(SyntheticStage, std::function<void(SyntheticResult)> completion)>;

    struct Dependencies {
        // The whole command line, the program path first.
        std::vector<std::string> arguments;
        // The benchmark's own defaults suite, opened and wiped; null when it
        // cannot be opened.
        std::function<std::shared_ptr<UserDefaults>()> openSuite;
        std::shared_ptr<ProcessMeasurements> measurements;
        std::shared_ptr<PanelSurfaceFactory> surfaceFactory;
        std::shared_ptr<Screens> screens;
        std::shared_ptr<OverlayEventMonitors> eventMonitors;
        std::vector<std::string> applicationRoots;
        // Over the user's standard defaults.
        std::shared_ptr<PermissionProviding> permissions;
        std::function<bool()> screenIsLocked;
        std::function<bool()> secureInputEnabled;
        // The user's standard defaults, where suspended system hot keys are
        // recorded.
        std::shared_ptr<UserDefaults> standardDefaults;
        // Empty: the installed screen-capture service's preflight check.
        std::function<bool()> screenCaptureAccess;
        // Empty: the gate asks the preview cache's default provider.
        std::function<void(ShareableContentCompletion)> shareableContentProvider;
        std::optional<std::filesystem::path> executablePath;
        // Empty: the document goes to standard output.
        std::function<void(const nlohmann::json&)> printResult;
        // Empty: the synthetic benchmark over the same desktop ports.
        SyntheticRunner runSynthetic;
    };

    static constexpr std::string_view suiteName = "app.quorvell.Vorsett.benchmark";

    // Reads the configuration and builds nothing yet. Reports refused
    // target counts on the error line.
    static std::shared_ptr<PerformanceBenchmark> make(Dependencies dependencies);

    // Starts the run and returns at once; `completion` is called exactly once
    // when the document has been printed (or could not be). Main queue.
    void run(std::function<void()> completion);

    const Configuration& configuration() const { return configuration_; }

  private:
    // The run's defaults suite and completion, handed from step to step.
    struct RunContext {
        std::shared_ptr<UserDefaults> defaults;
        std::function<void()> completion;
    };

    // One memory phase: when it began, its sampler, and whether it ended.
    struct PhaseFrame {
        double startMilliseconds = 0;
        std::shared_ptr<BenchmarkMemorySampler> sampler;
        bool finished = false;
    };

    explicit PerformanceBenchmark(Dependencies dependencies);

    double millisecondsSinceStart() const;
    double footprint() const;

    // Start and snapshot preparations.
    void coldPreparationDone(double requestedAt, std::int64_t counterBefore, RunContext context);
    void runWarmPreparations(int remaining, std::int64_t counterAfterCold, RunContext context);
    void finishPreparations(std::int64_t counterAfterCold, RunContext context);
    // Set-up and memory phases.
    void setUpSwitcherStack(RunContext context);
    std::shared_ptr<PhaseFrame> beginPhase();
    void finishPhase(const std::shared_ptr<PhaseFrame>& frame,
                     std::function<void(PhaseMemory)> successor);
    void measurePanelOnlyPhase(RunContext context);
    void beginPreviewPhases(RunContext context);
    void measureFirstPreviewPhase(RunContext context);
    void waitForStoredPreviews(std::int64_t atLeast, double deadline, std::function<void()> then);
    void measureWarmedPreviewPhase(RunContext context);
    void warmNextPreview(int remaining, std::int64_t requested, std::shared_ptr<PhaseFrame> frame,
                         RunContext context);
    void reportPreviewOutcome(RunContext context);
    void measureHeldPreviewPhase(std::string previewStatus, RunContext context);
    void measureRepeatedSelectionPhase(std::string previewStatus, RunContext context);
    void moveSelectionRepeatedly(int remaining, std::shared_ptr<PhaseFrame> frame,
                                 std::string previewStatus, RunContext context);
    // Close, settling, idle window and teardown.
    void closeOverlay(const std::string& previewStatus, RunContext context);
    void beginIdleWindow(RunContext context);
    void tearDown(RunContext context);
    void recordCloseToEnd(RunContext context);
    void runSyntheticStage(RunContext context);
    void finishRun(std::optional<SyntheticResult> synthetic, RunContext context);

    Dependencies dependencies_;
    Configuration configuration_;
    std::shared_ptr<MRUStore> store_;
    std::shared_ptr<WindowTracker> tracker_;
    double runStartedAt_ = 0;
    std::shared_ptr<SwitcherPanelController> benchmarkPanelController_;
    std::vector<double> warmPreparationSamples_;
    std::vector<std::pair<double, double>> snapshotTimings_;
    LiveMeasurement live_;
    // The run's private stack, besides the panel controller.
    std::shared_ptr<AppSettings> settings_;
    std::shared_ptr<PreviewCache> previewCache_;
    std::shared_ptr<BenchmarkCaptureGate> captureGate_;
    std::vector<WindowModel> measuredWindows_;
    // Idle window readings.
    double idleStartCPU_ = 0;
    std::optional<std::int64_t> idleStartWakeups_;
    double idleStartUptime_ = 0;
    std::shared_ptr<SyntheticBenchmark> synthetic_;
};

}  // namespace vorsett
