#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/AppSettings.h"
#include "app/OverlayTheme.h"

namespace vorsett {

// The benchmark's options, read once from the command line. An unusable value
// falls back to its default; only a target count too large for a window
// number is reported, since silently wrapping it would measure a different
// list than the one asked for.
struct BenchmarkConfiguration {
    // Window numbers are 32-bit and the generated lists number their windows
    // up to the count, so a count must stay below 2^31.
    static constexpr std::int64_t largestTargetCount = 2147483647;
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
    // Counts given that were refused as too large, in the order given.
    std::vector<std::int64_t> refusedTargetCounts;

    // The configuration of a whole argument list (program path included).
    static BenchmarkConfiguration fromArguments(const std::vector<std::string>& arguments);

    // The line that tells the user which target counts were refused; none
    // when none was.
    std::optional<std::string> refusedTargetCountsLine() const;

    friend bool operator==(const BenchmarkConfiguration&, const BenchmarkConfiguration&) = default;
};

// A decimal signed 64-bit integer: an optional "+" or "-", then one or more
// ASCII digits and nothing else. None when the text is not one or overflows.
std::optional<std::int64_t> parseDecimalInteger(const std::string& text);

}  // namespace vorsett
