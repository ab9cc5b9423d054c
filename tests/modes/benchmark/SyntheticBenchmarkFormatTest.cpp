#include "modes/benchmark/SyntheticBenchmarkFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "modes/CommandLineMode.h"

namespace vorsett {
namespace {

using Timing = SyntheticBenchmarkFormat::Timing;

// 1, 2, ..., n in a shuffled order, so that the rule has to sort.
std::vector<double> shuffledSeries(int n) {
    std::vector<double> samples(static_cast<std::size_t>(n));
    std::iota(samples.begin(), samples.end(), 1.0);
    std::shuffle(samples.begin(), samples.end(), std::mt19937(7));
    return samples;
}

TEST(SyntheticBenchmarkFormatTest, NearestRankStatistics) {
    struct Case {
        int count;
        Timing timing;
    };
    const std::vector<Case> cases = {
        {0, {0, 0, 0, 0}},
        {1, {1, 1, 1, 1}},
        // The 10th and the 19th smallest of 20.
        {20, {20, 10, 19, 20}},
        // The 50th and the 95th smallest of 100.
        {100, {100, 50, 95, 100}},
        // Ranks round up: ⌈0.5 × 3⌉ = 2, ⌈0.95 × 3⌉ = 3.
        {3, {3, 2, 3, 3}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(makeTiming(shuffledSeries(c.count)), c.timing) << c.count << " samples";
    }
}

TEST(SyntheticBenchmarkFormatTest, StatisticsAreSamplesNotInterpolations) {
    EXPECT_EQ(makeTiming({0.25, 10.5}), (Timing{2, 0.25, 10.5, 10.5}));
}

TEST(SyntheticBenchmarkFormatTest, DroppingWarmUps) {
    EXPECT_EQ(droppingFirst({1, 2, 3, 4}, 2), (std::vector<double>{3, 4}));
    EXPECT_EQ(droppingFirst({1, 2}, 10), std::vector<double>{});
    EXPECT_EQ(droppingFirst({}, 10), std::vector<double>{});
}

TEST(SyntheticBenchmarkFormatTest, EmptyResultKeepsItsArraysAndLeavesNavigationOut) {
    SyntheticBenchmarkFormat::Result result;
    const std::optional<std::string> text = encodeJsonResult(toJson(result));
    ASSERT_TRUE(text.has_value());
    const nlohmann::json document = nlohmann::json::parse(*text);
    EXPECT_FALSE(document.contains("navigation"));
    EXPECT_EQ(document["selectionByTargetCount"], nlohmann::json::array());
    EXPECT_EQ(document["searchByTargetCount"], nlohmann::json::array());
    EXPECT_EQ(document["presentation"]["outcomes"], nlohmann::json::object());
    EXPECT_EQ(document["warmOverlay"], (nlohmann::json{{"sampleCount", 0},
                                                       {"medianMilliseconds", 0.0},
                                                       {"p95Milliseconds", 0.0},
                                                       {"maximumMilliseconds", 0.0}}));
    EXPECT_EQ(document.size(), 7u);
}

TEST(SyntheticBenchmarkFormatTest, GoldenDocumentOfFixedRecords) {
    SyntheticBenchmarkFormat::Result result;
    result.warmOverlay = {50, 1.5, 2.5, 3};
    result.selectionByTargetCount = {{300, {100, 0.5, 0.75, 1}}};
    result.navigation = SyntheticBenchmarkFormat::Navigation{300, {}, {}, {}, {}, 7};
    result.presentation.outcomes = {{"rapidOpenCancel", {{"closedBeforePresentation", 110}}},
                                    {"repeatedOpen", {{"presented", 108}, {"superseded", 2}}}};
    result.applicationCatalog.burstDeliveredResults = 6;
    const nlohmann::json document = toJson(result);

    const std::string expectedSelection = R"([
  {
    "targetCount": 300,
    "timing": {
      "maximumMilliseconds": 1.0,
      "medianMilliseconds": 0.5,
      "p95Milliseconds": 0.75,
      "sampleCount": 100
    }
  }
])";
    EXPECT_EQ(encodeJsonResult(document["selectionByTargetCount"]), expectedSelection);
    const std::string expectedOutcomes = R"({
  "rapidOpenCancel": {
    "closedBeforePresentation": 110
  },
  "repeatedOpen": {
    "presented": 108,
    "superseded": 2
  }
})";
    EXPECT_EQ(encodeJsonResult(document["presentation"]["outcomes"]), expectedOutcomes);
    EXPECT_EQ(document["navigation"]["scopeToggleChangedTargetsCount"], 7);
    EXPECT_EQ(document["navigation"]["targetCount"], 300);
    EXPECT_EQ(document["applicationCatalog"]["burstDeliveredResults"], 6);
    EXPECT_EQ(document["warmOverlay"]["p95Milliseconds"], 2.5);
    EXPECT_EQ(document["presentation"].size(), 9u);
    EXPECT_EQ(document["keyboard"].size(), 6u);
}

}  // namespace
}  // namespace vorsett
