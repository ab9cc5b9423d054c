#pragma once

#include <cstdint>

#include <nlohmann/json_fwd.hpp>

namespace vorsett {

// How much work the tracker queue did since the statistics were last taken: a count and the
// longest duration of each kind, in milliseconds, so that the benchmark can bound the worst
// queue wait and service time between two readings.
struct QueueWorkStatistics {
    int64_t refreshSliceCount = 0;
    double maximumRefreshSliceMilliseconds = 0;
    int64_t snapshotCount = 0;
    double maximumSnapshotQueueWaitMilliseconds = 0;
    double maximumSnapshotServiceMilliseconds = 0;

    // One object with exactly the five fields, in declaration order: integers for the
    // counts, floating-point numbers for the maxima.
    nlohmann::ordered_json toJSON() const;

    friend bool operator==(const QueueWorkStatistics&, const QueueWorkStatistics&) = default;
};

}  // namespace vorsett
