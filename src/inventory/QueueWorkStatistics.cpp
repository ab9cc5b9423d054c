#include "inventory/QueueWorkStatistics.h"

#include <nlohmann/json.hpp>

namespace vorsett {

nlohmann::ordered_json QueueWorkStatistics::toJSON() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["refreshSliceCount"] = refreshSliceCount;
    json["maximumRefreshSliceMilliseconds"] = maximumRefreshSliceMilliseconds;
    json["snapshotCount"] = snapshotCount;
    json["maximumSnapshotQueueWaitMilliseconds"] = maximumSnapshotQueueWaitMilliseconds;
    json["maximumSnapshotServiceMilliseconds"] = maximumSnapshotServiceMilliseconds;
    return json;
}

}  // namespace vorsett
