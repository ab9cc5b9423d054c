#include "modes/benchmark/PerformanceBenchmark.h"

#include <algorithm>

#include "control/MacWindowActivationSystem.h"
#include "control/SwitcherPanelController.h"
#include "control/WindowActivator.h"
#include "integrations/ApplicationIntegrations.h"
#include "inventory/ApplicationTrackerSettings.h"
#include "inventory/MRUStore.h"
#include "inventory/PrivateAPIBridge.h"
#include "inventory/WindowTracker.h"
#include "modes/CommandLineMode.h"
#include "platform/Accessibility.h"
#include "platform/Confinement.h"
#include "platform/Installed.h"
#include "platform/PrivateFunctions.h"
#include "platform/ProcessMeasurements.h"
#include "platform/Runtime.h"
#include "platform/ScreenCapture.h"
#include "previews/PreviewCache.h"
#include "settings/AppSettings.h"
#include "switching/ApplicationCatalog.h"

namespace vorsett {

namespace {

constexpr int warmPreparationCount = 10;
constexpr double samplerInterval = 0.005;
constexpr double panelOnlyHold = 2.0;
constexpr double firstPreviewWait = 5.0;
constexpr double warmedPreviewWait = 2.0;
constexpr double previewPollInterval = 0.01;
constexpr double previewSettle = 0.1;
constexpr double heldPreviewHold = 10.0;
constexpr double repeatedSelectionInterval = 2.0;

}  // namespace

std::shared_ptr<PerformanceBenchmark> PerformanceBenchmark::make(Dependencies dependencies) {
    return std::shared_ptr<PerformanceBenchmark>(new PerformanceBenchmark(std::move(dependencies)));
}

PerformanceBenchmark::PerformanceBenchmark(Dependencies dependencies)
    : dependencies_(std::move(dependencies)),
      configuration_(Configuration::fromArguments(dependencies_.arguments)),
      store_(std::make_shared<MRUStore>()),
      runStartedAt_(runtime().uptime()) {
    if (!dependencies_.printResult) {
        dependencies_.printResult = [](const nlohmann::json& result) { writeJsonResult(result); };
    }
    if (!dependencies_.screenCaptureAccess) {
        dependencies_.screenCaptureAccess = [] {
            return Installed<ScreenCapture>::get().preflightAccess();
        };
    }
    if (!dependencies_.shareableContentProvider) {
        dependencies_.shareableContentProvider = PreviewCache::defaultShareableContentProvider();
    }
}

double PerformanceBenchmark::millisecondsSinceStart() const {
    return millisecondsOf(runtime().uptime() - runStartedAt_);
}

double PerformanceBenchmark::footprint() const {
    return physicalFootprintMegabytes(*dependencies_.measurements);
}

// ---- Start and snapshot preparations -----------------------------------------

void PerformanceBenchmark::run(std::function<void()> completion) {
    VORSETT_ASSERT_MAIN_QUEUE();
    RunContext context{dependencies_.openSuite ? dependencies_.openSuite() : nullptr,
                       std::move(completion)};
    if (!context.defaults) {
        context.completion();
        return;
    }
    context.defaults->removePersistentDomain(suiteName);
    live_.freshIdleMemory = footprint();
    const std::int64_t counterBefore = accessibilityRequestCount();

    // The tracker reads the benchmark's own settings, as the program's reads
    // the user's.
    settings_ = std::make_shared<AppSettings>(context.defaults);
    WindowTracker::Environment environment;
    environment.privateBridge =
        std::make_shared<PrivateAPIBridge>(Installed<PrivateFunctions>::get().resolve());
    environment.sessionReportsScreenLocked = dependencies_.screenIsLocked;
    // With the integrations, as the program's tracker, so that their accessibility requests
    // are counted too; the profile symbols seen are not stored into any settings.
    environment.integrations = std::make_shared<ApplicationIntegrations>();
    tracker_ = WindowTracker::make(
        store_,
        applicationTrackerSettings(settings_, dependencies_.permissions,
                                   dependencies_.permissions->isScreenRecordingGranted()),
        std::move(environment));

    std::weak_ptr<PerformanceBenchmark> weak = weak_from_this();
    // The tracker reports each served snapshot on the main queue, before the
    // snapshot's own completion runs, so the last warm pair is in the list
    // by the time the preparations are done.
    tracker_->snapshotTimingDidRecord = [weak](double queueWait, double serviceTime) {
        VORSETT_ASSERT_MAIN_QUEUE();
        if (std::shared_ptr<PerformanceBenchmark> benchmark = weak.lock()) {
            benchmark->snapshotTimings_.emplace_back(millisecondsOf(queueWait),
                                                     millisecondsOf(serviceTime));
        }
    };
    tracker_->startTracking();
    const double requestedAt = runtime().uptime();
    tracker_->requestSwitchSnapshot([weak, requestedAt, counterBefore, context] {
        if (std::shared_ptr<PerformanceBenchmark> benchmark = weak.lock()) {
            benchmark->coldPreparationDone(requestedAt, counterBefore, context);
        }
    });
}

void PerformanceBenchmark::coldPreparationDone(double requestedAt, std::int64_t counterBefore,
                                               RunContext context) {
    VORSETT_ASSERT_MAIN_QUEUE();
    live_.preparationMilliseconds = millisecondsOf(runtime().uptime() - requestedAt);
    const std::int64_t counterAfterCold = accessibilityRequestCount();
    live_.accessibility.requestsThroughColdPreparation = counterAfterCold - counterBefore;
    runWarmPreparations(warmPreparationCount, counterAfterCold, std::move(context));
}

void PerformanceBenchmark::runWarmPreparations(int remaining, std::int64_t counterAfterCold,
                                               RunContext context) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (remaining < 1) {
        finishPreparations(counterAfterCold, std::move(context));
        return;
    }
    const double requestedAt = runtime().uptime();
    std::weak_ptr<PerformanceBenchmark> weak = weak_from_this();
    tracker_->requestSwitchSnapshot([weak, requestedAt, remaining, counterAfterCold, context] {
        if (std::shared_ptr<PerformanceBenchmark> benchmark = weak.lock()) {
            benchmark->warmPreparationSamples_.push_back(
                millisecondsOf(runtime().uptime() - requestedAt));
            benchmark->runWarmPreparations(remaining - 1, counterAfterCold, context);
        }
    });
}

void PerformanceBenchmark::finishPreparations(std::int64_t counterAfterCold, RunContext context) {
    VORSETT_ASSERT_MAIN_QUEUE();
    live_.accessibility.requestsDuringWarmPreparations =
        accessibilityRequestCount() - counterAfterCold;
    tracker_->snapshotTimingDidRecord = nullptr;
    std::vector<double> warmQueueWaits;
    std::vector<double> warmServices;
    for (std::size_t i = 0; i < snapshotTimings_.size(); ++i) {
        if (i == 0) {
            live_.accessibility.coldSnapshotQueueWaitMilliseconds = snapshotTimings_[i].first;
            live_.accessibility.coldSnapshotServiceMilliseconds = snapshotTimings_[i].second;
        } else {
            warmQueueWaits.push_back(snapshotTimings_[i].first);
            warmServices.push_back(snapshotTimings_[i].second);
        }
    }
    live_.accessibility.warmSnapshotQueueWait = makeTiming(std::move(warmQueueWaits));
    live_.accessibility.warmSnapshotService = makeTiming(std::move(warmServices));
    std::weak_ptr<PerformanceBenchmark> weak = weak_from_this();
    tracker_->takeQueueWorkStatistics([weak, context](QueueWorkStatistics statistics) {
        if (std::shared_ptr<PerformanceBenchmark> benchmark = weak.lock()) {
            benchmark->live_.accessibility.queueWorkThroughPreparation = statistics;
            benchmark->setUpSwitcherStack(context);
        }
    });
}

// ---- Set-up ------------------------------------------------------------------

void PerformanceBenchmark::setUpSwitcherStack(RunContext context) {
    VORSETT_ASSERT_MAIN_QUEUE();
    const WindowState notVisible{WindowState::minimized(), WindowState::hidden(),
                                 WindowState::otherSpace()};
    measuredWindows_.clear();
    for (WindowModel& window : store_->orderedWindows()) {
        if (configuration_.includesNonVisibleWindows || window.state.isDisjoint(notVisible)) {
            measuredWindows_.push_back(std::move(window));
        }
    }
    if (!measuredWindows_.empty()) {
        store_->reconcileWindows(measuredWindows_, std::nullopt);
    }
    live_.windowCount = static_cast<std::int64_t>(measuredWindows_.size());
    live_.nonVisibleWindowCount =
        std::count_if(measuredWindows_.begin(), measuredWindows_.end(),
                      [](const WindowModel& window) { return window.state.isMinimizedOrHidden(); });
    live_.hasScreenRecordingPermission = dependencies_.screenCaptureAccess();

    captureGate_ = std::make_shared<BenchmarkCaptureGate>(dependencies_.shareableContentProvider);
    std::shared_ptr<BenchmarkCaptureGate> gate = captureGate_;
    previewCache_ = PreviewCache::make([gate](ShareableContentCompletion completion) {
        gate->requestShareableContent(std::move(completion));
    });

    UserDefaults& suite = *context.defaults;
    suite.set(AppSettings::Key::overlayTheme, std::string(rawValue(configuration_.theme)));
    suite.set(AppSettings::Key::previewsEnabled, !configuration_.listOnly);
    if (configuration_.maximumGeometry) {
        OverlayGeometry geometry;
        geometry.listWidth = 720;
        geometry.previewWidth = 1200;
        geometry.rowCount = 20;
        settings_->setOverlayGeometry(geometry);
    }
    if (configuration_.displayVisibility) {
        settings_->setDisplayVisibility(*configuration_.displayVisibility);
    }
    live_.displayVisibility = std::string(rawValue(settings_->displayVisibility()));

    WindowActivator::Configuration activation;
    activation.system = std::make_shared<MacWindowActivationSystem>(
        std::make_shared<PrivateAPIBridge>(Installed<PrivateFunctions>::get().resolve()));
    SwitcherPanelController::Dependencies stack;
    stack.tracker = tracker_;
    stack.activator = WindowActivator::make(std::move(activation));
    stack.previewCache = previewCache_;
    stack.settings = settings_;
    stack.permissions = dependencies_.permissions;
    stack.applicationCatalog = std::make_shared<ApplicationCatalog>(
        runtime().makeQueue("app.quorvell.Vorsett.application-catalog", QualityOfService::utility),
        dependencies_.applicationRoots);
    // The preparations were measured above; the overlay's own must not
    // wait for the tracker again.
    stack.snapshotPreparation = [](std::function<void()> completion) { completion(); };
    stack.settingsRequested = [] {};
    stack.hiddenSurfaceReleaseDelay = configuration_.retainsHiddenSurfaces ? 1'000'000 : 10;
    stack.surfaceFactory = dependencies_.surfaceFactory;
    stack.screens = dependencies_.screens;
    stack.eventMonitors = dependencies_.eventMonitors;
    benchmarkPanelController_ = SwitcherPanelController::make(std::move(stack));
    measurePanelOnlyPhase(std::move(context));
}

// ---- Memory phases -------------------------------------------------------------

std::shared_ptr<PerformanceBenchmark::PhaseFrame> PerformanceBenchmark::beginPhase() {
    VORSETT_ASSERT_MAIN_QUEUE();
    auto frame = std::make_shared<PhaseFrame>();
    frame->startMilliseconds = millisecondsSinceStart();
    std::shared_ptr<ProcessMeasurements> measurements = dependencies_.measurements;
    frame->sampler = BenchmarkMemorySampler::make(
        samplerInterval, [measurements] { return physicalFootprintMegabytes(*measurements); },
        [] { return runtime().uptime(); });
    frame->sampler->startSynchronously();
    return frame;
}

void PerformanceBenchmark::finishPhase(const std::shared_ptr<PhaseFrame>& frame,
                                       std::function<void(PhaseMemory)> successor) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (frame->finished) {
        return;
    }
    frame->finished = true;
    PhaseMemory phase;
    phase.sampling = frame->sampler->stop();
    phase.startMilliseconds = frame->startMilliseconds;
    phase.endMilliseconds = millisecondsSinceStart();
    successor(phase);
}

void PerformanceBenchmark::measurePanelOnlyPhase(RunContext context) {
    std::shared_ptr<PhaseFrame> frame = beginPhase();
    SwitcherPanelController& controller = *benchmarkPanelController_;
    const double openedAt = runtime().uptime();
    controller.requestOverlayOpen(SwitchDirection::forward);
    controller.displaySurfacesIfNeeded();
    live_.coldOverlay = millisecondsOf(runtime().uptime() - openedAt);
    const std::vector<Rect> frames = controller.surfaceFrames();
    live_.visiblePanelCount = std::max<std::int64_t>(1, static_cast<std::int64_t>(frames.size()));
    live_.targetCount = controller.session()
                            ? static_cast<std::int64_t>(controller.session()->targets().size())
                            : 0;
    live_.panelOnlyPanelFrames = frames;
    hopAfter(*runtime().mainQueue(), panelOnlyHold, weak_from_this(),
             [frame, context](PerformanceBenchmark& benchmark) {
                 benchmark.benchmarkPanelController_->displaySurfacesIfNeeded();
                 benchmark.finishPhase(frame, [&benchmark, context](PhaseMemory phase) {
                     benchmark.live_.panelOnlyPhase = phase;
                     benchmark.beginPreviewPhases(context);
                 });
             });
}

void PerformanceBenchmark::beginPreviewPhases(RunContext context) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (configuration_.listOnly) {
        closeOverlay("listOnly", std::move(context));
    } else if (!live_.hasScreenRecordingPermission) {
        closeOverlay("permissionMissing", std::move(context));
    } else if (measuredWindows_.empty()) {
        closeOverlay("unavailableForCurrentWindows", std::move(context));
    } else {
        live_.requestedPreviewCount = std::min<std::int64_t>(
            static_cast<std::int64_t>(measuredWindows_.size()), configuration_.previewCount);
        measureFirstPreviewPhase(std::move(context));
    }
}

void PerformanceBenchmark::measureFirstPreviewPhase(RunContext context) {
    std::shared_ptr<PhaseFrame> frame = beginPhase();
    captureGate_->open();
    SwitcherPanelController& controller = *benchmarkPanelController_;
    controller.densityDidChange();
    live_.firstPreviewPanelFrames = controller.surfaceFrames();
    const double deadline = runtime().uptime() + firstPreviewWait;
    std::weak_ptr<PerformanceBenchmark> weak = weak_from_this();
    waitForStoredPreviews(1, deadline, [weak, frame, context] {
        std::shared_ptr<PerformanceBenchmark> benchmark = weak.lock();
        if (!benchmark) {
            return;
        }
        benchmark->finishPhase(frame, [&benchmark = *benchmark, context](PhaseMemory phase) {
            benchmark.live_.firstPreviewPhase = phase;
            if (benchmark.previewCache_->storedImageCount() >= 1) {
                benchmark.measureWarmedPreviewPhase(context);
            } else {
                benchmark.closeOverlay("unavailableForCurrentWindows", context);
            }
        });
    });
}

void PerformanceBenchmark::waitForStoredPreviews(std::int64_t atLeast, double deadline,
                                                 std::function<void()> then) {
    VORSETT_ASSERT_MAIN_QUEUE();
    benchmarkPanelController_->displaySurfacesIfNeeded();
    if (previewCache_->storedImageCount() < atLeast && runtime().uptime() < deadline) {
        hopAfter(*runtime().mainQueue(), previewPollInterval, weak_from_this(),
                 [atLeast, deadline, then](PerformanceBenchmark& benchmark) {
                     benchmark.waitForStoredPreviews(atLeast, deadline, then);
                 });
        return;
    }
    hopAfter(*runtime().mainQueue(), previewSettle, weak_from_this(),
             [then](PerformanceBenchmark& benchmark) {
                 benchmark.benchmarkPanelController_->displaySurfacesIfNeeded();
                 then();
             });
}

void PerformanceBenchmark::measureWarmedPreviewPhase(RunContext context) {
    std::shared_ptr<PhaseFrame> frame = beginPhase();
    const std::int64_t requested = live_.requestedPreviewCount;
    const auto mostMoves = static_cast<int>(std::min<std::int64_t>(
        requested + 2, static_cast<std::int64_t>(measuredWindows_.size()) - 1));
    if (previewCache_->storedImageCount() >= requested || mostMoves < 1) {
        finishPhase(frame, [this, context](PhaseMemory phase) {
            live_.warmedPreviewPhase = phase;
            reportPreviewOutcome(context);
        });
        return;
    }
    // The first move is made whatever is left; later ones count down.
    warmNextPreview(mostMoves + 1, requested, frame, std::move(context));
}

void PerformanceBenchmark::warmNextPreview(int remaining, std::int64_t requested,
                                           std::shared_ptr<PhaseFrame> frame, RunContext context) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (previewCache_->storedImageCount() >= requested || remaining - 1 < 1) {
        finishPhase(frame, [this, context](PhaseMemory phase) {
            live_.warmedPreviewPhase = phase;
            reportPreviewOutcome(context);
        });
        return;
    }
    const std::int64_t stored = previewCache_->storedImageCount();
    benchmarkPanelController_->move(SwitchDirection::forward);
    const double deadline = runtime().uptime() + warmedPreviewWait;
    std::weak_ptr<PerformanceBenchmark> weak = weak_from_this();
    waitForStoredPreviews(stored + 1, deadline, [weak, remaining, requested, frame, context] {
        if (std::shared_ptr<PerformanceBenchmark> benchmark = weak.lock()) {
            benchmark->warmNextPreview(remaining - 1, requested, frame, context);
        }
    });
}

void PerformanceBenchmark::reportPreviewOutcome(RunContext context) {
    VORSETT_ASSERT_MAIN_QUEUE();
    live_.warmedPreviewPanelFrames = benchmarkPanelController_->surfaceFrames();
    const std::int64_t stored = previewCache_->storedImageCount();
    std::string status = stored == 0                            ? "unavailable"
                         : stored < live_.requestedPreviewCount ? "partial"
                                                                : "passed";
    if (configuration_.observesGraphics) {
        measureHeldPreviewPhase(std::move(status), std::move(context));
    } else {
        closeOverlay(status, std::move(context));
    }
}

void PerformanceBenchmark::measureHeldPreviewPhase(std::string previewStatus, RunContext context) {
    std::shared_ptr<PhaseFrame> frame = beginPhase();
    hopAfter(*runtime().mainQueue(), heldPreviewHold, weak_from_this(),
             [frame, previewStatus, context](PerformanceBenchmark& benchmark) {
                 benchmark.finishPhase(
                     frame, [&benchmark, previewStatus, context](PhaseMemory phase) {
                         benchmark.live_.heldPreviewPhase = phase;
                         benchmark.measureRepeatedSelectionPhase(previewStatus, context);
                     });
             });
}

void PerformanceBenchmark::measureRepeatedSelectionPhase(std::string previewStatus,
                                                         RunContext context) {
    std::shared_ptr<PhaseFrame> frame = beginPhase();
    moveSelectionRepeatedly(4, std::move(frame), std::move(previewStatus), std::move(context));
}

void PerformanceBenchmark::moveSelectionRepeatedly(int remaining, std::shared_ptr<PhaseFrame> frame,
                                                   std::string previewStatus, RunContext context) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (remaining < 1) {
        finishPhase(frame, [this, previewStatus, context](PhaseMemory phase) {
            live_.repeatedSelectionPhase = phase;
            closeOverlay(previewStatus, context);
        });
        return;
    }
    live_.graphicsSelectionMilliseconds.push_back(millisecondsSinceStart());
    benchmarkPanelController_->move(remaining % 2 == 0 ? SwitchDirection::backward
                                                       : SwitchDirection::forward);
    benchmarkPanelController_->displaySurfacesIfNeeded();
    hopAfter(*runtime().mainQueue(), repeatedSelectionInterval, weak_from_this(),
             [remaining, frame, previewStatus, context](PerformanceBenchmark& benchmark) {
                 benchmark.moveSelectionRepeatedly(remaining - 1, frame, previewStatus, context);
             });
}

}  // namespace vorsett
