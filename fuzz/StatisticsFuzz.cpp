// The switch statistics file.
#include "FuzzCheck.h"
#include "windows/SwitchStatistics.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorsett;
    std::optional<SwitchStatistics> statistics =
        SwitchStatistics::decode(std::string(fuzz::text(data, size)));
    if (!statistics) {
        return 0;
    }
    (void)statistics->topApplications(10);
    // Counting on from what was read must not overflow, and the file written
    // next must read back as the same counts.
    SwitchRecord record{std::nullopt, true, true};
    if (!statistics->countsByBundleIdentifier.empty()) {
        record.bundleIdentifier = statistics->countsByBundleIdentifier.begin()->first;
    }
    statistics->record(record);
    fuzz::require(SwitchStatistics::decode(statistics->encoded()) == statistics,
                  "written statistics read back differently");
    return 0;
}
