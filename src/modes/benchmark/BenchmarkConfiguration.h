#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "settings/AppSettings.h"
#include "settings/OverlayTheme.h"

namespace vorsett {

// The benchmark's options, read once from the command line. An unusable value
// falls back to its default. Target counts outside 2 to the ceiling are also
// collected, so that the command line can refuse them before any work: left
// out silently, the run would measure other lists than the ones asked for.
struct BenchmarkConfiguration {
    // The largest list the synthetic measurements build. Every count builds
    // lists of that many windows, search records and tabs, about 7 KB a
    // target: 100,000 targets took 0.7 GB and eleven minutes on the
    // simulated desktop, and far larger counts end in an allocation failure
    // after long work. The ceiling is stated in the program's help.
    static constexpr std::int64_t largestTargetCount = 100000;
    static const std::vector<std::int64_t>& defaultTargetCounts();

    bool maximumGeometry = false;
    bool listOnly = false;
    bool memoryOnly = false;
    bool skipsIdle = false;
    std::vector<std::int64_t> targetCounts = defaultTargetCounts();
    std::int64_t previewCount = 3;
    std::optional<AppSettings::DisplayVisibility> displayVisibility;
    OverlayTheme theme = OverlayTheme::mist;
    bool observesGraphics = false;
    bool includesNonVisibleWindows = false;
    bool retainsHiddenSurfaces = false;
    // The pieces of "--benchmark-target-counts" that are no count from 2 to
    // the ceiling (not a number, below 2, too large), as given and in their
    // order.
    std::vector<std::string> refusedTargetCounts;
    // "--benchmark-target-counts" was given a value that holds no count at
    // all ("" or ",").
    bool noTargetCountGiven = false;

    // The configuration of a whole argument list (program path included).
    static BenchmarkConfiguration fromArguments(const std::vector<std::string>& arguments);

    // Why the target counts given cannot be measured ("'abc' is not a
    // number, 1 is below 2, 200000 is too large (at most 100000)"); empty
    // when every count given can be.
    std::string refusedTargetCountsReason() const;

    friend bool operator==(const BenchmarkConfiguration&, const BenchmarkConfiguration&) = default;
};

// A decimal signed 64-bit integer: an optional "+" or "-", then one or more
// ASCII digits and nothing else. None when the text is not one or overflows.
std::optional<std::int64_t> parseDecimalInteger(const std::string& text);

}  // namespace vorsett
