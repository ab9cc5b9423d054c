#include <algorithm>
#include <fstream>
#include <iterator>

#include "integrations/Sha256.h"
#include "modes/benchmark/PerformanceBenchmarkFormat.h"

namespace vorsett {

namespace {

using LiveFormat = PerformanceBenchmarkFormat;

nlohmann::json sizeJson(const Size& size) {
    return nlohmann::json::array({size.width, size.height});
}

nlohmann::json rectJson(const Rect& rect) {
    return nlohmann::json::array(
        {nlohmann::json::array({rect.origin.x, rect.origin.y}), sizeJson(rect.size)});
}

nlohmann::json framesJson(const std::vector<Rect>& frames) {
    nlohmann::json array = nlohmann::json::array();
    for (const Rect& frame : frames) {
        array.push_back(rectJson(frame));
    }
    return array;
}

nlohmann::json sizesJson(const std::vector<Rect>& frames) {
    nlohmann::json array = nlohmann::json::array();
    for (const Rect& frame : frames) {
        array.push_back(sizeJson(frame.size));
    }
    return array;
}

nlohmann::json phaseJson(const LiveFormat::PhaseMemory& phase) {
    return {
        {"startMilliseconds", phase.startMilliseconds},
        {"endMilliseconds", phase.endMilliseconds},
        {"sampling", phase.sampling.toJson()},
    };
}

nlohmann::json memoryPhasesJson(const LiveFormat::LiveMeasurement& live) {
    nlohmann::json phases = nlohmann::json::object();
    const std::pair<const char*, const std::optional<LiveFormat::PhaseMemory>*> members[] = {
        {"panelOnly", &live.panelOnlyPhase},
        {"firstPreview", &live.firstPreviewPhase},
        {"warmedPreview", &live.warmedPreviewPhase},
        {"heldPreview", &live.heldPreviewPhase},
        {"repeatedSelection", &live.repeatedSelectionPhase},
    };
    for (const auto& [key, phase] : members) {
        if (*phase) {
            phases[key] = phaseJson(**phase);
        }
    }
    return phases;
}

nlohmann::json accessibilityJson(const LiveFormat::AccessibilityMeasurement& measurement) {
    return {
        {"requestsThroughColdPreparation", measurement.requestsThroughColdPreparation},
        {"requestsDuringWarmPreparations", measurement.requestsDuringWarmPreparations},
        {"requestsFromCloseToEnd", measurement.requestsFromCloseToEnd},
        {"secondsFromCloseToEnd", measurement.secondsFromCloseToEnd},
        {"coldSnapshotQueueWaitMilliseconds", measurement.coldSnapshotQueueWaitMilliseconds},
        {"coldSnapshotServiceMilliseconds", measurement.coldSnapshotServiceMilliseconds},
        {"warmSnapshotQueueWait", toJson(measurement.warmSnapshotQueueWait)},
        {"warmSnapshotService", toJson(measurement.warmSnapshotService)},
        {"queueWorkThroughPreparation", measurement.queueWorkThroughPreparation.toJSON()},
        {"queueWorkFromCloseToEnd", measurement.queueWorkFromCloseToEnd.toJSON()},
    };
}

nlohmann::json displaysJson(const std::vector<Screen>& screens) {
    nlohmann::json displays = nlohmann::json::array();
    for (const Screen& screen : screens) {
        displays.push_back({
            {"identifier", screen.displayIdentifier.value_or(0)},
            {"backingScaleFactor", screen.backingScaleFactor},
            {"frame", rectJson(screen.frame)},
        });
    }
    return displays;
}

// Whether the panels kept their frames once previews came in; none when no
// preview phase recorded any frame.
std::optional<bool> panelFramesMatch(const LiveFormat::LiveMeasurement& live) {
    std::optional<bool> match;
    for (const std::vector<Rect>* frames :
         {&live.firstPreviewPanelFrames, &live.warmedPreviewPanelFrames}) {
        if (frames->empty()) {
            continue;
        }
        match = match.value_or(true) && *frames == live.panelOnlyPanelFrames;
    }
    return match;
}

std::string previewOutcome(const LiveFormat::LiveMeasurement& live) {
    if (live.previewCount == 0) {
        return "unavailable";
    }
    return live.previewCount < live.requestedPreviewCount ? "partial" : "complete";
}

void addTimingFigures(nlohmann::json& document, const std::string& prefix,
                      const SyntheticBenchmarkFormat::Timing& timing) {
    document[prefix + "MedianMilliseconds"] = timing.medianMilliseconds;
    document[prefix + "P95Milliseconds"] = timing.p95Milliseconds;
    document[prefix + "MaximumMilliseconds"] = timing.maximumMilliseconds;
}

void addSyntheticFigures(nlohmann::json& document, const SyntheticBenchmarkFormat::Result& result) {
    document["synthetic"] = toJson(result);
    addTimingFigures(document, "syntheticWarmOverlay", result.warmOverlay);
    addTimingFigures(document, "syntheticSelection", result.selection);
    auto selection300 =
        std::find_if(result.selectionByTargetCount.begin(), result.selectionByTargetCount.end(),
                     [](const auto& entry) { return entry.targetCount == 300; });
    if (selection300 != result.selectionByTargetCount.end()) {
        addTimingFigures(document, "synthetic300TargetSelection", selection300->timing);
    }
    // The largest list measured; the first of several of that size.
    const SyntheticBenchmarkFormat::Search* search = nullptr;
    for (const auto& entry : result.searchByTargetCount) {
        if (search == nullptr || entry.targetCount > search->targetCount) {
            search = &entry;
        }
    }
    if (search != nullptr) {
        document["syntheticSearchInventorySize"] = search->targetCount;
        document["syntheticSearchColdMilliseconds"] = search->matcherColdMilliseconds;
        addTimingFigures(document, "syntheticSearchIncremental", search->matcherIncremental);
    }
}

}  // namespace

LiveFormat::Executable LiveFormat::Executable::describe(
    const std::optional<std::filesystem::path>& path) {
    Executable executable;
    if (!path) {
        return executable;
    }
    std::ifstream file(*path, std::ios::binary);
    if (!file) {
        return executable;
    }
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) {
        return executable;
    }
    executable.path = path->string();
    executable.sha256 = sha256Hex(bytes);
    return executable;
}

nlohmann::json assembleBenchmarkResult(const LiveFormat::Inputs& inputs) {
    const BenchmarkConfiguration& configuration = inputs.configuration;
    const LiveFormat::LiveMeasurement& live = inputs.live;

    const double peak0 = live.panelOnlyPhase ? live.panelOnlyPhase->sampling.peakMegabytes : 0;
    const double peak1 =
        live.firstPreviewPhase ? live.firstPreviewPhase->sampling.peakMegabytes : peak0;
    const double peakWarmed =
        live.warmedPreviewPhase ? live.warmedPreviewPhase->sampling.peakMegabytes : 0;
    const double peak2 = std::max(peak1, peakWarmed);
    const SyntheticBenchmarkFormat::Timing warmPreparation =
        makeTiming(inputs.warmPreparationSamples);

    nlohmann::json document = {
        {"benchmarkMode", configuration.memoryOnly  ? "memoryOnly"
                          : configuration.skipsIdle ? "skipIdle"
                                                    : "full"},
        {"controllerLifetimePolicy", "retainedThroughSettledSamples"},
        {"hiddenSurfacePolicy",
         configuration.retainsHiddenSurfaces ? "retained" : "releasedAfterIdleDelay"},
        {"previewColumnPolicy", configuration.listOnly ? "listOnly" : "visibleBeforeCapture"},
        {"executablePath", inputs.executable.path},
        {"executableSHA256", inputs.executable.sha256},
        {"screenRecordingPermission", live.hasScreenRecordingPermission},
        {"displays", displaysJson(inputs.screens)},
        {"accessibility", accessibilityJson(live.accessibility)},
        {"syntheticColdOverlayMilliseconds", live.coldOverlay},
        {"livePreparationMilliseconds", live.preparationMilliseconds},
        {"warmPreparationMedianMilliseconds", warmPreparation.medianMilliseconds},
        {"warmPreparationMaximumMilliseconds", warmPreparation.maximumMilliseconds},
        {"realPreviewStatus", live.previewStatus},
        {"previewOutcome", previewOutcome(live)},
        {"requestedPreviewCount", live.requestedPreviewCount},
        {"realPreviewCount", live.previewCount},
        {"previewCacheCostBytes", live.previewCacheCostBytes},
        {"liveWindowCount", live.windowCount},
        {"liveNonVisibleWindowCount", live.nonVisibleWindowCount},
        {"liveTargetCount", live.targetCount},
        {"connectedDisplayCount", static_cast<std::int64_t>(inputs.screens.size())},
        {"visiblePanelCount", live.visiblePanelCount},
        {"benchmarkDisplayVisibility", live.displayVisibility},
        {"benchmarkTheme", std::string(rawValue(configuration.theme))},
        {"panelOnlyPanelSizes", sizesJson(live.panelOnlyPanelFrames)},
        {"firstPreviewPanelSizes", sizesJson(live.firstPreviewPanelFrames)},
        {"warmedPreviewPanelSizes", sizesJson(live.warmedPreviewPanelFrames)},
        {"panelOnlyPanelFrames", framesJson(live.panelOnlyPanelFrames)},
        {"firstPreviewPanelFrames", framesJson(live.firstPreviewPanelFrames)},
        {"warmedPreviewPanelFrames", framesJson(live.warmedPreviewPanelFrames)},
        {"memoryPhases", memoryPhasesJson(live)},
        {"graphicsSelectionMilliseconds", live.graphicsSelectionMilliseconds},
        {"samplingGapFlagMilliseconds",
         millisecondsOf(BenchmarkMemorySampler::flagThresholdSeconds)},
        {"freshIdleMemoryMegabytes", live.freshIdleMemory},
        {"panelOnlyPeakMemoryMegabytes", peak0},
        {"firstPreviewPeakMemoryMegabytes", peak1},
        {"firstPreviewIncrementalPeakMemoryMegabytes", std::max(peak1 - peak0, 0.0)},
        {"warmedPreviewPeakMemoryMegabytes", peak2},
        {"warmedPreviewIncrementalPeakMemoryMegabytes", std::max(peak2 - peak0, 0.0)},
        {"warmedPreviewMemoryMegabytes", live.warmedPreviewMemory},
        {"closeMilliseconds", live.closeMilliseconds},
        {"fiveSecondSettledMemoryMegabytes", live.fiveSecondSettledMemory},
        {"thirtySecondSettledMemoryMegabytes", live.thirtySecondSettledMemory},
        {"controllerRetainedAtThirtySeconds", live.controllerRetainedAtThirtySeconds},
        {"teardownStartMilliseconds", live.teardownStartMilliseconds},
        {"memoryBeforeTeardownMegabytes", live.memoryBeforeTeardown},
        {"memoryFiveSecondsAfterTeardownMegabytes", live.memoryFiveSecondsAfterTeardown},
        {"controllerReleasedAfterTeardown", live.controllerReleasedAfterTeardown},
    };
    if (inputs.synthetic) {
        addSyntheticFigures(document, *inputs.synthetic);
    }
    if (std::optional<bool> match = panelFramesMatch(live)) {
        document["panelFramesMatchAcrossPhases"] = *match;
    }
    if (live.idleCPUPercent) {
        document["idleCPUPercent"] = *live.idleCPUPercent;
    }
    if (live.idleWakeupsPerMinute) {
        document["idleWakeupsPerMinute"] = *live.idleWakeupsPerMinute;
    }
    return document;
}

}  // namespace vorsett
