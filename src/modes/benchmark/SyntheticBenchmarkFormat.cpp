#include "modes/benchmark/SyntheticBenchmarkFormat.h"

#include <algorithm>
#include <cmath>

namespace vorsett {

namespace {

using SyntheticFormat = SyntheticBenchmarkFormat;

double nearestRank(const std::vector<double>& sorted, double percentile) {
    if (sorted.empty()) {
        return 0;
    }
    const auto count = static_cast<std::int64_t>(sorted.size());
    auto index = static_cast<std::int64_t>(std::ceil(percentile * static_cast<double>(count))) - 1;
    index = std::clamp<std::int64_t>(index, 0, count - 1);
    return sorted[static_cast<std::size_t>(index)];
}

nlohmann::json toJson(const SyntheticFormat::Selection& selection) {
    return {{"targetCount", selection.targetCount}, {"timing", toJson(selection.timing)}};
}

nlohmann::json toJson(const SyntheticFormat::Search& search) {
    return {
        {"targetCount", search.targetCount},
        {"matcherColdMilliseconds", search.matcherColdMilliseconds},
        {"matcherIncremental", toJson(search.matcherIncremental)},
        {"sessionBeginMilliseconds", search.sessionBeginMilliseconds},
        {"sessionIncremental", toJson(search.sessionIncremental)},
        {"sessionQueryWithEmptyApplications", toJson(search.sessionQueryWithEmptyApplications)},
        {"sessionQueryWithApplications", toJson(search.sessionQueryWithApplications)},
    };
}

nlohmann::json toJson(const SyntheticFormat::Navigation& navigation) {
    return {
        {"targetCount", navigation.targetCount},
        {"searchTyping", toJson(navigation.searchTyping)},
        {"scrolling", toJson(navigation.scrolling)},
        {"hover", toJson(navigation.hover)},
        {"scopeToggle", toJson(navigation.scopeToggle)},
        {"scopeToggleChangedTargetsCount", navigation.scopeToggleChangedTargetsCount},
    };
}

nlohmann::json toJson(const SyntheticFormat::Presentation& presentation) {
    nlohmann::json outcomes = nlohmann::json::object();
    for (const auto& [scenario, counts] : presentation.outcomes) {
        nlohmann::json byOutcome = nlohmann::json::object();
        for (const auto& [outcome, count] : counts) {
            byOutcome[outcome] = count;
        }
        outcomes[scenario] = std::move(byOutcome);
    }
    return {
        {"repeatedOpenRenderCPU", toJson(presentation.repeatedOpenRenderCPU)},
        {"repeatedOpenToFrame", toJson(presentation.repeatedOpenToFrame)},
        {"reopenWithNewSurfacesRenderCPU", toJson(presentation.reopenWithNewSurfacesRenderCPU)},
        {"reopenWithNewSurfacesToFrame", toJson(presentation.reopenWithNewSurfacesToFrame)},
        {"openAfterQuickTapToFrame", toJson(presentation.openAfterQuickTapToFrame)},
        {"openAfterReleaseAndQuickTapToFrame",
         toJson(presentation.openAfterReleaseAndQuickTapToFrame)},
        {"openAfterReleaseWithoutQuickTapToFrame",
         toJson(presentation.openAfterReleaseWithoutQuickTapToFrame)},
        {"rapidOpenCancelCPU", toJson(presentation.rapidOpenCancelCPU)},
        {"outcomes", std::move(outcomes)},
    };
}

nlohmann::json toJson(const SyntheticFormat::ApplicationCatalogSearch& catalog) {
    return {
        {"refreshAndQuery", toJson(catalog.refreshAndQuery)},
        {"query", toJson(catalog.query)},
        {"burstLastResult", toJson(catalog.burstLastResult)},
        {"burstDeliveredResults", catalog.burstDeliveredResults},
    };
}

nlohmann::json toJson(const SyntheticFormat::Keyboard& keyboard) {
    return {
        {"unrelatedTyping", toJson(keyboard.unrelatedTyping)},
        {"sessionOpen", toJson(keyboard.sessionOpen)},
        {"shortcutRepeat", toJson(keyboard.shortcutRepeat)},
        {"cancellation", toJson(keyboard.cancellation)},
        {"unrelatedTypingDuringSettingsChanges",
         toJson(keyboard.unrelatedTypingDuringSettingsChanges)},
        {"settingsChange", toJson(keyboard.settingsChange)},
    };
}

template <class Record>
nlohmann::json arrayOf(const std::vector<Record>& records) {
    nlohmann::json array = nlohmann::json::array();
    for (const Record& record : records) {
        array.push_back(toJson(record));
    }
    return array;
}

}  // namespace

SyntheticBenchmarkFormat::Timing makeTiming(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    SyntheticBenchmarkFormat::Timing timing;
    timing.sampleCount = static_cast<std::int64_t>(samples.size());
    timing.medianMilliseconds = nearestRank(samples, 0.5);
    timing.p95Milliseconds = nearestRank(samples, 0.95);
    timing.maximumMilliseconds = samples.empty() ? 0 : samples.back();
    return timing;
}

std::vector<double> droppingFirst(const std::vector<double>& samples, std::size_t count) {
    const std::size_t start = std::min(samples.size(), count);
    return {samples.begin() + static_cast<std::ptrdiff_t>(start), samples.end()};
}

nlohmann::json toJson(const SyntheticBenchmarkFormat::Timing& timing) {
    return {
        {"sampleCount", timing.sampleCount},
        {"medianMilliseconds", timing.medianMilliseconds},
        {"p95Milliseconds", timing.p95Milliseconds},
        {"maximumMilliseconds", timing.maximumMilliseconds},
    };
}

nlohmann::json toJson(const SyntheticBenchmarkFormat::Result& result) {
    nlohmann::json document = {
        {"warmOverlay", toJson(result.warmOverlay)},
        {"selection", toJson(result.selection)},
        {"presentation", toJson(result.presentation)},
        {"selectionByTargetCount", arrayOf(result.selectionByTargetCount)},
        {"searchByTargetCount", arrayOf(result.searchByTargetCount)},
        {"applicationCatalog", toJson(result.applicationCatalog)},
        {"keyboard", toJson(result.keyboard)},
    };
    if (result.navigation) {
        document["navigation"] = toJson(*result.navigation);
    }
    return document;
}

}  // namespace vorsett
