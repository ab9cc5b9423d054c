#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "control/SwitchRecord.h"

namespace vorsett {

// The usage counters behind the insights window: every completed switch, the
// ones beyond the system's own switcher, the ones chosen through search, and
// switches per application bundle identifier.
struct SwitchStatistics {
    std::int64_t total = 0;
    std::int64_t beyondCommandTab = 0;
    std::int64_t fromSearch = 0;
    std::map<std::string, std::int64_t> countsByBundleIdentifier;

    // Counts one completed switch. A counter already at the largest value
    // stays there: such a value can only come from an edited file, and
    // wrapping it to a negative count would be worse than a stuck one.
    void record(const SwitchRecord& record);

    // The applications switched to most, higher count first, equal counts by
    // bundle identifier in code-point order; at most `limit` entries.
    std::vector<std::pair<std::string, std::int64_t>> topApplications(std::size_t limit) const;

    // The statistics file's JSON text: "total", "beyondCommandTab",
    // "fromSearch" and "countsByBundleIdentifier", compact, in that order.
    std::string encoded() const;

    // Decodes the file's text; every member is required, each integer must
    // fit a signed 64-bit value, and members it does not know are ignored.
    static std::optional<SwitchStatistics> decode(const std::string& text);

    friend bool operator==(const SwitchStatistics&, const SwitchStatistics&) = default;
};

}  // namespace vorsett
