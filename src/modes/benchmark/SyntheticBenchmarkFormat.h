#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vorsett {

// The records of the synthetic benchmark's outcome and their JSON form. The
// benchmark class names them as its own nested types.
struct SyntheticBenchmarkFormat {
    // One series of millisecond samples, reduced by the nearest-rank rule.
    struct Timing {
        std::int64_t sampleCount = 0;
        double medianMilliseconds = 0;
        double p95Milliseconds = 0;
        double maximumMilliseconds = 0;

        friend bool operator==(const Timing&, const Timing&) = default;
    };

    struct Selection {
        std::int64_t targetCount = 0;
        Timing timing;
    };

    struct Search {
        std::int64_t targetCount = 0;
        double matcherColdMilliseconds = 0;
        Timing matcherIncremental;
        double sessionBeginMilliseconds = 0;
        Timing sessionIncremental;
        Timing sessionQueryWithEmptyApplications;
        Timing sessionQueryWithApplications;
    };

    struct Navigation {
        std::int64_t targetCount = 0;
        Timing searchTyping;
        Timing scrolling;
        Timing hover;
        Timing scopeToggle;
        std::int64_t scopeToggleChangedTargetsCount = 0;
    };

    // Scenario name to outcome name to count; ordered, so the document is
    // the same from run to run.
    using Outcomes = std::map<std::string, std::map<std::string, std::int64_t>>;

    struct Presentation {
        Timing repeatedOpenRenderCPU;
        Timing repeatedOpenToFrame;
        Timing reopenWithNewSurfacesRenderCPU;
        Timing reopenWithNewSurfacesToFrame;
        Timing openAfterQuickTapToFrame;
        Timing openAfterReleaseAndQuickTapToFrame;
        Timing openAfterReleaseWithoutQuickTapToFrame;
        Timing rapidOpenCancelCPU;
        Outcomes outcomes;
    };

    struct ApplicationCatalogSearch {
        Timing refreshAndQuery;
        Timing query;
        Timing burstLastResult;
        std::int64_t burstDeliveredResults = 0;
    };

    struct Keyboard {
        Timing unrelatedTyping;
        Timing sessionOpen;
        Timing shortcutRepeat;
        Timing cancellation;
        Timing unrelatedTypingDuringSettingsChanges;
        Timing settingsChange;
    };

    struct Result {
        Timing warmOverlay;
        Timing selection;
        Presentation presentation;
        std::vector<Selection> selectionByTargetCount;
        std::optional<Navigation> navigation;
        std::vector<Search> searchByTargetCount;
        ApplicationCatalogSearch applicationCatalog;
        Keyboard keyboard;
    };
};

// The statistics of a series: sample count, and the median, 95th percentile
// and maximum picked from the sorted samples by nearest rank, never
// interpolated. An empty series is all zeros.
SyntheticBenchmarkFormat::Timing makeTiming(std::vector<double> samples);

// The samples from position `count` on: the warm-ups dropped.
std::vector<double> droppingFirst(const std::vector<double>& samples, std::size_t count);

// Milliseconds of a duration given in seconds.
inline double millisecondsOf(double seconds) {
    return seconds * 1000.0;
}

nlohmann::json toJson(const SyntheticBenchmarkFormat::Timing& timing);
nlohmann::json toJson(const SyntheticBenchmarkFormat::Result& result);

}  // namespace vorsett
