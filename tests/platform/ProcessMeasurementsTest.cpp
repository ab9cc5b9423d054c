#include "platform/ProcessMeasurements.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorsett {
namespace {

TEST(ProcessMeasurementsTest, FootprintIsPrivateResidentMemoryFromStatus) {
    struct Case {
        std::string status;
        std::optional<std::int64_t> bytes;
    };
    const std::vector<Case> cases = {
        // Anonymous and shared-memory pages count; file pages and the total do not.
        {"VmRSS:\t  9000 kB\nRssAnon:\t  3000 kB\nRssFile:\t  5000 kB\nRssShmem:\t  1000 kB\n",
         4000 * 1024},
        {"RssShmem: 0 kB\nRssAnon: 12 kB", 12 * 1024},
        {"RssAnon:\t 3000 kB\n", std::nullopt},
        {"RssAnon:\t kB\nRssShmem:\t 1 kB\n", std::nullopt},
        {"XRssAnon: 1 kB\nRssShmem: 1 kB\n", std::nullopt},
        {"RssAnon: 99999999999999999999 kB\nRssShmem: 1 kB\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProcFileMeasurements::footprintFromStatus(c.status), c.bytes) << c.status;
    }
}

TEST(ProcessMeasurementsTest, UptimeIsTheFirstNumberOfTheFile) {
    EXPECT_EQ(ProcFileMeasurements::uptimeFromText("12345.67 54321.00\n"), 12345.67);
    EXPECT_EQ(ProcFileMeasurements::uptimeFromText("7\n"), 7.0);
    EXPECT_EQ(ProcFileMeasurements::uptimeFromText(""), std::nullopt);
    EXPECT_EQ(ProcFileMeasurements::uptimeFromText("-3 1"), std::nullopt);
    EXPECT_EQ(ProcFileMeasurements::uptimeFromText("1.2.3 4"), std::nullopt);
}

TEST(ProcessMeasurementsTest, ReadsThisProcess) {
    ProcFileMeasurements measurements;
    const std::optional<std::int64_t> footprint = measurements.physicalFootprintBytes();
    ASSERT_TRUE(footprint.has_value());
    EXPECT_GT(*footprint, 0);

    const std::optional<double> uptime = measurements.uptimeSeconds();
    ASSERT_TRUE(uptime.has_value());
    EXPECT_GT(*uptime, 0);

    // Work and a wait both leave their trace: processor time and switches
    // only ever grow.
    const std::optional<double> cpuBefore = measurements.cpuSeconds();
    const std::optional<std::int64_t> wakeupsBefore = measurements.wakeups();
    ASSERT_TRUE(cpuBefore && wakeupsBefore);
    volatile double sink = 0;
    for (int i = 0; i < 2'000'000; ++i) {
        sink = sink + i;
    }
    const std::optional<double> cpuAfter = measurements.cpuSeconds();
    const std::optional<std::int64_t> wakeupsAfter = measurements.wakeups();
    ASSERT_TRUE(cpuAfter && wakeupsAfter);
    EXPECT_GE(*cpuAfter, *cpuBefore);
    EXPECT_GE(*wakeupsAfter, *wakeupsBefore);
}

}  // namespace
}  // namespace vorsett
