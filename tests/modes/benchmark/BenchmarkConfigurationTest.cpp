#include "modes/benchmark/BenchmarkConfiguration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorsett {
namespace {

using Arguments = std::vector<std::string>;
using Counts = std::vector<std::int64_t>;

BenchmarkConfiguration parse(Arguments arguments) {
    arguments.insert(arguments.begin(), {"/usr/bin/vorsett", "--benchmark"});
    return BenchmarkConfiguration::fromArguments(arguments);
}

TEST(BenchmarkConfigurationTest, NoOptionGivesTheDefaults) {
    const BenchmarkConfiguration configuration = parse({});
    EXPECT_FALSE(configuration.maximumGeometry || configuration.listOnly ||
                 configuration.memoryOnly || configuration.skipsIdle ||
                 configuration.observesGraphics || configuration.includesNonVisibleWindows ||
                 configuration.retainsHiddenSurfaces);
    EXPECT_EQ(configuration.targetCounts, (Counts{300, 1000, 10000}));
    EXPECT_EQ(configuration.previewCount, 3);
    EXPECT_EQ(configuration.displayVisibility, std::nullopt);
    EXPECT_EQ(configuration.theme, OverlayTheme::mist);
    EXPECT_EQ(configuration.refusedTargetCountsReason(), "");
}

TEST(BenchmarkConfigurationTest, TargetCounts) {
    struct Case {
        Arguments arguments;
        Counts counts;
    };
    const Counts defaults{300, 1000, 10000};
    const std::vector<Case> cases = {
        {{"--benchmark-target-counts", "1,2,abc,+5,-7,,10000"}, {2, 5, 10000}},
        {{"--benchmark-target-counts", "0,1"}, defaults},
        {{"--benchmark-target-counts", "x"}, defaults},
        {{"--benchmark-target-counts"}, defaults},
        {{"--benchmark-target-counts", "300, 1000"}, {300}},
        {{"--benchmark-target-counts", ",,300,"}, {300}},
        {{"--benchmark-target-counts", "300,300"}, {300, 300}},
        {{"--benchmark-target-counts", "9223372036854775808,40"}, {40}},
        {{"--benchmark-target-counts", "2147483647"}, defaults},
        // The first occurrence counts.
        {{"--benchmark-target-counts", "20", "--benchmark-target-counts", "30"}, {20}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse(c.arguments).targetCounts, c.counts)
            << (c.arguments.size() > 1 ? c.arguments[1] : "(none)");
    }
}

// The mode itself measures what it can; every count it cannot is named, so
// that the command line refuses the run before it starts.
TEST(BenchmarkConfigurationTest, CountsOutsideTwoToTheCeilingAreNamed) {
    struct Case {
        std::string value;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"2,100000,+5", ""},
        {",,300,", ""},
        {"1", "1 is below 2"},
        {"0,-7", "0 is below 2, -7 is below 2"},
        {"abc", "'abc' is not a number"},
        {"2,abc", "'abc' is not a number"},
        {"300, 1000", "' 1000' is not a number"},
        {"300,100001", "100001 is too large (at most 100000)"},
        {"9223372036854775808", "9223372036854775808 is too large (at most 100000)"},
        {"", "no count given"},
        {",", "no count given"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse({"--benchmark-target-counts", c.value}).refusedTargetCountsReason(),
                  c.reason)
            << c.value;
    }
    EXPECT_EQ(parse({"--benchmark-target-counts", "300,100001"}).targetCounts, (Counts{300}));
}

TEST(BenchmarkConfigurationTest, PreviewCount) {
    const std::vector<std::pair<std::string, std::int64_t>> cases = {
        {"12", 12}, {"13", 3}, {"0", 3}, {"-1", 3}, {"+", 3},
        {"abc", 3}, {"+4", 4}, {"", 3},  {"1", 1},  {" 4", 3},
    };
    for (const auto& [value, count] : cases) {
        EXPECT_EQ(parse({"--benchmark-preview-count", value}).previewCount, count) << value;
    }
}

TEST(BenchmarkConfigurationTest, DisplayVisibilityAndTheme) {
    EXPECT_EQ(parse({"--benchmark-display-visibility", "mainDisplay"}).displayVisibility,
              AppSettings::DisplayVisibility::mainDisplay);
    EXPECT_EQ(parse({"--benchmark-display-visibility", "MainDisplay"}).displayVisibility,
              std::nullopt);
    for (const std::string theme : {"Native", "mist", "dark"}) {
        EXPECT_EQ(parse({"--benchmark-theme", theme}).theme, OverlayTheme::mist) << theme;
    }
    EXPECT_EQ(parse({"--benchmark-theme", "native"}).theme, OverlayTheme::native);
}

TEST(BenchmarkConfigurationTest, FlagsCountWhereverTheyStand) {
    // Given twice, or taken as another option's value, a flag is still set;
    // the valued option then has an unusable value and keeps its default.
    const BenchmarkConfiguration configuration =
        parse({"--benchmark-preview-count", "--benchmark-list-only", "--benchmark-skip-idle",
               "--benchmark-skip-idle", "--benchmark-observe-graphics",
               "--benchmark-retain-hidden-surfaces", "--benchmark-include-non-visible-windows",
               "--benchmark-maximum-geometry", "--benchmark-memory-only"});
    EXPECT_TRUE(configuration.listOnly);
    EXPECT_TRUE(configuration.skipsIdle);
    EXPECT_TRUE(configuration.observesGraphics);
    EXPECT_TRUE(configuration.retainsHiddenSurfaces);
    EXPECT_TRUE(configuration.includesNonVisibleWindows);
    EXPECT_TRUE(configuration.maximumGeometry);
    EXPECT_TRUE(configuration.memoryOnly);
    EXPECT_EQ(configuration.previewCount, 3);
}

}  // namespace
}  // namespace vorsett
