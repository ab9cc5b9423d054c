#include "control/SwitcherPanelController.h"
#include "inventory/WindowTracker.h"
#include "modes/benchmark/PerformanceBenchmark.h"
#include "modes/benchmark/SyntheticBenchmark.h"
#include "platform/Accessibility.h"
#include "platform/Confinement.h"
#include "platform/ProcessMeasurements.h"
#include "platform/Runtime.h"
#include "previews/PreviewCache.h"

namespace vorsett {

namespace {

constexpr double fiveSecondReading = 5.0;
constexpr double thirtySecondReading = 30.0;
constexpr double idleWindowStart = 25.0;
constexpr double idleWindowLength = 130.0;
constexpr double afterTeardownReading = 5.0;

}  // namespace

void PerformanceBenchmark::closeOverlay(const std::string& previewStatus, RunContext context) {
    VORSETT_ASSERT_MAIN_QUEUE();
    live_.previewStatus = previewStatus;
    live_.previewCount = previewCache_->storedImageCount();
    live_.previewCacheCostBytes = previewCache_->storedImageCost();
    live_.warmedPreviewMemory = footprint();
    benchmarkPanelController_->cancelSession();
    previewCache_->endSession();
    live_.closeMilliseconds = millisecondsSinceStart();
    live_.accessibilityRequestsAtClose = accessibilityRequestCount();
    // Resets the counters, so that the next statistics cover only the time
    // from the close on.
    tracker_->takeQueueWorkStatistics([](QueueWorkStatistics) {});

    SerialQueue& main = *runtime().mainQueue();
    hopAfter(main, fiveSecondReading, weak_from_this(), [](PerformanceBenchmark& benchmark) {
        benchmark.live_.fiveSecondSettledMemory = benchmark.footprint();
    });
    hopAfter(main, thirtySecondReading, weak_from_this(),
             [context](PerformanceBenchmark& benchmark) {
                 benchmark.live_.thirtySecondSettledMemory = benchmark.footprint();
                 benchmark.live_.controllerRetainedAtThirtySeconds =
                     benchmark.benchmarkPanelController_ != nullptr;
                 if (benchmark.configuration_.memoryOnly || benchmark.configuration_.skipsIdle) {
                     benchmark.tearDown(context);
                 }
             });
    if (!configuration_.memoryOnly && !configuration_.skipsIdle) {
        hopAfter(
            main, idleWindowStart, weak_from_this(),
            [context](PerformanceBenchmark& benchmark) { benchmark.beginIdleWindow(context); });
    }
}

void PerformanceBenchmark::beginIdleWindow(RunContext context) {
    VORSETT_ASSERT_MAIN_QUEUE();
    ProcessMeasurements& measurements = *dependencies_.measurements;
    idleStartCPU_ = measurements.cpuSeconds().value_or(0);
    idleStartWakeups_ = measurements.wakeups();
    idleStartUptime_ = measurements.uptimeSeconds().value_or(runtime().uptime());
    hopAfter(*runtime().mainQueue(), idleWindowLength, weak_from_this(),
             [context](PerformanceBenchmark& benchmark) {
                 ProcessMeasurements& measurements = *benchmark.dependencies_.measurements;
                 const double endUptime = measurements.uptimeSeconds().value_or(runtime().uptime());
                 const double endCPU = measurements.cpuSeconds().value_or(0);
                 // A clock that did not move would make every figure infinite,
                 // and a document holding one could not be printed at all.
                 const double span = endUptime - benchmark.idleStartUptime_;
                 const double cpu = std::max(endCPU - benchmark.idleStartCPU_, 0.0);
                 benchmark.live_.idleCPUPercent = span > 0 ? cpu / span * 100 : 0;
                 std::optional<std::int64_t> endWakeups =
                     benchmark.idleStartWakeups_ ? measurements.wakeups() : std::nullopt;
                 if (!benchmark.idleStartWakeups_ || !endWakeups) {
                     benchmark.live_.idleWakeupsPerMinute = -1;
                 } else {
                     const auto woken =
                         static_cast<double>(*endWakeups - *benchmark.idleStartWakeups_);
                     benchmark.live_.idleWakeupsPerMinute = span > 0 ? woken / span * 60 : 0;
                 }
                 benchmark.tearDown(context);
             });
}

void PerformanceBenchmark::tearDown(RunContext context) {
    VORSETT_ASSERT_MAIN_QUEUE();
    std::weak_ptr<SwitcherPanelController> controller = benchmarkPanelController_;
    live_.teardownStartMilliseconds = millisecondsSinceStart();
    live_.memoryBeforeTeardown = footprint();
    // The benchmark's only strong reference: its surfaces, preview cache and
    // capture gate go with it once nothing else holds them.
    benchmarkPanelController_.reset();
    previewCache_.reset();
    captureGate_.reset();
    hopAfter(*runtime().mainQueue(), afterTeardownReading, weak_from_this(),
             [controller, context](PerformanceBenchmark& benchmark) {
                 benchmark.live_.memoryFiveSecondsAfterTeardown = benchmark.footprint();
                 benchmark.live_.controllerReleasedAfterTeardown = controller.expired();
                 benchmark.recordCloseToEnd(context);
             });
}

void PerformanceBenchmark::recordCloseToEnd(RunContext context) {
    VORSETT_ASSERT_MAIN_QUEUE();
    live_.accessibility.requestsFromCloseToEnd =
        accessibilityRequestCount() - live_.accessibilityRequestsAtClose;
    live_.accessibility.secondsFromCloseToEnd =
        (millisecondsSinceStart() - live_.closeMilliseconds) / 1000;
    std::weak_ptr<PerformanceBenchmark> weak = weak_from_this();
    tracker_->takeQueueWorkStatistics([weak, context](QueueWorkStatistics statistics) {
        if (std::shared_ptr<PerformanceBenchmark> benchmark = weak.lock()) {
            benchmark->live_.accessibility.queueWorkFromCloseToEnd = statistics;
            benchmark->runSyntheticStage(context);
        }
    });
}

void PerformanceBenchmark::runSyntheticStage(RunContext context) {
    VORSETT_ASSERT_MAIN_QUEUE();
    tracker_->stopTracking();
    if (configuration_.memoryOnly) {
        finishRun(std::nullopt, std::move(context));
        return;
    }
    SyntheticStage stage;
    stage.tracker = tracker_;
    stage.defaults = context.defaults;
    stage.targetCounts = configuration_.targetCounts;
    stage.hiddenSurfaceReleaseDelay = configuration_.retainsHiddenSurfaces ? 1'000'000 : 10;
    std::weak_ptr<PerformanceBenchmark> weak = weak_from_this();
    auto completion = [weak, context](SyntheticResult result) {
        if (std::shared_ptr<PerformanceBenchmark> benchmark = weak.lock()) {
            benchmark->finishRun(std::move(result), context);
        }
    };
    if (dependencies_.runSynthetic) {
        dependencies_.runSynthetic(std::move(stage), std::move(completion));
        return;
    }
    SyntheticBenchmark::Dependencies synthetic;
    synthetic.tracker = stage.tracker;
    synthetic.defaults = stage.defaults;
    synthetic.targetCounts = stage.targetCounts;
    synthetic.hiddenSurfaceReleaseDelay = stage.hiddenSurfaceReleaseDelay;
    synthetic.permissions = dependencies_.permissions;
    synthetic.surfaceFactory = dependencies_.surfaceFactory;
    synthetic.screens = dependencies_.screens;
    synthetic.eventMonitors = dependencies_.eventMonitors;
    synthetic.applicationRoots = dependencies_.applicationRoots;
    synthetic.standardDefaults = dependencies_.standardDefaults;
    synthetic.secureInputEnabled = dependencies_.secureInputEnabled;
    synthetic.screenIsLocked = dependencies_.screenIsLocked;
    synthetic_ = SyntheticBenchmark::make(std::move(synthetic));
    synthetic_->run(std::move(completion));
}

void PerformanceBenchmark::finishRun(std::optional<SyntheticResult> synthetic, RunContext context) {
    VORSETT_ASSERT_MAIN_QUEUE();
    PerformanceBenchmarkFormat::Inputs inputs;
    inputs.configuration = configuration_;
    inputs.live = live_;
    inputs.warmPreparationSamples = warmPreparationSamples_;
    inputs.synthetic = std::move(synthetic);
    inputs.executable =
        PerformanceBenchmarkFormat::Executable::describe(dependencies_.executablePath);
    inputs.screens = dependencies_.screens->screens();
    dependencies_.printResult(assembleBenchmarkResult(inputs));
    context.defaults->removePersistentDomain(suiteName);
    context.completion();
}

}  // namespace vorsett
