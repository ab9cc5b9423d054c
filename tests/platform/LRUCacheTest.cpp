#include "platform/LRUCache.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace vorsett {
namespace {

using Cache = LRUCache<std::string, int>;

std::vector<std::string> keys(const Cache& cache) {
    std::vector<std::string> result;
    for (const auto& [key, value] : cache.keyValuePairs()) {
        result.push_back(key);
    }
    return result;
}

// Each step is one operation on a cache with room for two entries:
// "+K" inserts K with cost 1, "?K" looks K up, "-K" removes K, "*" removes all.
struct EvictionCase {
    const char* name;
    std::vector<std::string> steps;
    std::vector<std::string> remaining;  // least recently used first
};

void PrintTo(const EvictionCase& c, std::ostream* os) {
    *os << c.name;
}

class LRUCacheEvictionTest : public ::testing::TestWithParam<EvictionCase> {};

TEST_P(LRUCacheEvictionTest, KeepsTheMostRecentlyUsedEntries) {
    Cache cache(1000, 2);
    for (const std::string& step : GetParam().steps) {
        std::string key = step.substr(1);
        switch (step[0]) {
            case '+':
                cache.setValue(0, key, 1);
                break;
            case '?':
                (void)cache.value(key);
                break;
            case '-':
                cache.removeValue(key);
                break;
            case '*':
                cache.removeAllValues();
                break;
        }
    }
    EXPECT_EQ(keys(cache), GetParam().remaining);
    EXPECT_EQ(cache.totalCost(), static_cast<std::int64_t>(GetParam().remaining.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Orders, LRUCacheEvictionTest,
    ::testing::Values(
        EvictionCase{"InsertionOrder", {"+A", "+B", "+C"}, {"B", "C"}},
        EvictionCase{"LookupRefreshes", {"+A", "+B", "?A", "+C"}, {"A", "C"}},
        EvictionCase{"MissChangesNothing", {"+A", "+B", "?Z", "+C"}, {"B", "C"}},
        EvictionCase{"ReinsertRefreshes", {"+A", "+B", "+A", "+C"}, {"A", "C"}},
        EvictionCase{"RemovalMakesRoom", {"+A", "+B", "-A", "+C"}, {"B", "C"}},
        EvictionCase{"RemovalOfUnknownKey", {"+A", "+B", "-Z", "+C"}, {"B", "C"}},
        EvictionCase{"AfterRemoveAll", {"+A", "+B", "*", "+C", "+D", "?C", "+E"}, {"C", "E"}},
        EvictionCase{
            "LookupAfterRemoveAll", {"+A", "+B", "?A", "*", "+B", "+A", "?B", "+C"}, {"B", "C"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LRUCacheTest, LookupReturnsTheStoredValue) {
    Cache cache(100, 10);
    cache.setValue(7, "a", 1);
    cache.setValue(8, "a", 1);
    EXPECT_EQ(cache.value("a"), 8);
    EXPECT_EQ(cache.value("b"), std::nullopt);
}

TEST(LRUCacheTest, ReplacingAValueAdjustsTheCostByTheDifference) {
    Cache cache(100, 10);
    cache.setValue(1, "a", 30);
    cache.setValue(2, "b", 20);
    cache.setValue(3, "a", 5);
    EXPECT_EQ(cache.totalCost(), 25);
    EXPECT_EQ(keys(cache), (std::vector<std::string>{"b", "a"}));
}

TEST(LRUCacheTest, CostLimitEvictsOldestUntilTheTotalFits) {
    Cache cache(100, 10);
    cache.setValue(1, "a", 40);
    cache.setValue(2, "b", 40);
    EXPECT_EQ(cache.totalCost(), 80);
    cache.setValue(3, "c", 40);
    EXPECT_EQ(keys(cache), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(cache.totalCost(), 80);

    // A cheap newcomer evicts nothing; an expensive one evicts several.
    cache.setValue(4, "d", 20);
    EXPECT_EQ(keys(cache), (std::vector<std::string>{"b", "c", "d"}));
    cache.setValue(5, "e", 90);
    EXPECT_EQ(keys(cache), (std::vector<std::string>{"e"}));
    EXPECT_EQ(cache.totalCost(), 90);
}

TEST(LRUCacheTest, AnEntryCostlierThanTheLimitEmptiesTheCache) {
    Cache cache(100, 10);
    cache.setValue(1, "a", 10);
    cache.setValue(2, "b", 10);
    cache.setValue(3, "big", 150);
    EXPECT_TRUE(cache.keyValuePairs().empty());
    EXPECT_EQ(cache.totalCost(), 0);
}

TEST(LRUCacheTest, ExactlyAtTheLimitsKeepsEverything) {
    Cache cache(30, 3);
    cache.setValue(1, "a", 10);
    cache.setValue(2, "b", 10);
    cache.setValue(3, "c", 10);
    EXPECT_EQ(keys(cache), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(cache.totalCost(), 30);
}

TEST(LRUCacheTest, ZeroOrNegativeLimitsKeepNothing) {
    for (auto [costLimit, countLimit] :
         {std::pair<std::int64_t, std::int64_t>{100, 0}, {100, -1}, {-1, 10}, {0, 10}}) {
        SCOPED_TRACE(testing::Message() << costLimit << " " << countLimit);
        Cache cache(costLimit, countLimit);
        cache.setValue(1, "a", 1);
        cache.setValue(2, "b", 1);
        EXPECT_TRUE(cache.keyValuePairs().empty());
        EXPECT_EQ(cache.totalCost(), 0);
    }
}

TEST(LRUCacheTest, ZeroCostEntriesFitUnderAZeroCostLimit) {
    Cache cache(0, 2);
    cache.setValue(1, "a", 0);
    cache.setValue(2, "b", 0);
    cache.setValue(3, "c", 0);
    EXPECT_EQ(keys(cache), (std::vector<std::string>{"b", "c"}));
}

TEST(LRUCacheTest, RemoveValuesNotInKeepsOnlyTheGivenKeys) {
    Cache cache(100, 10);
    cache.setValue(1, "a", 10);
    cache.setValue(2, "b", 20);
    cache.setValue(3, "c", 30);

    cache.removeValuesNotIn({"a", "b", "c", "unknown"});
    EXPECT_EQ(keys(cache), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(cache.totalCost(), 60);

    cache.removeValuesNotIn({"b", "unknown"});
    EXPECT_EQ(keys(cache), (std::vector<std::string>{"b"}));
    EXPECT_EQ(cache.totalCost(), 20);

    cache.removeValuesNotIn({});
    EXPECT_TRUE(cache.keyValuePairs().empty());
    EXPECT_EQ(cache.totalCost(), 0);
}

TEST(LRUCacheTest, ReadingThePairsDoesNotCountAsUse) {
    Cache cache(100, 2);
    cache.setValue(1, "a", 1);
    cache.setValue(2, "b", 1);
    (void)cache.keyValuePairs();
    (void)cache.totalCost();
    cache.setValue(3, "c", 1);
    EXPECT_EQ(keys(cache), (std::vector<std::string>{"b", "c"}));
}

TEST(LRUCacheTest, ReplacingInPlaceKeepsTheEntrysPlaceAndEnforcesTheLimits) {
    Cache cache(10, 3);
    cache.setValue(1, "a", 2);
    cache.setValue(2, "b", 2);
    cache.setValue(3, "c", 2);
    const auto doubled = [](int value) { return std::optional(std::make_pair(value * 2, 3)); };
    EXPECT_TRUE(cache.replaceValue("a", doubled));
    EXPECT_EQ(keys(cache), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(cache.totalCost(), 7);
    EXPECT_FALSE(cache.replaceValue("z", doubled));
    EXPECT_FALSE(
        cache.replaceValue("b", [](int) { return std::optional<std::pair<int, std::int64_t>>(); }));
    EXPECT_EQ(cache.value("b"), 2);

    // A replacement over the cost limit evicts the least recently used,
    // which is the replaced entry itself when it is the oldest.
    EXPECT_TRUE(cache.replaceValue("a", [](int) { return std::optional(std::make_pair(9, 7)); }));
    EXPECT_EQ(keys(cache), (std::vector<std::string>{"c", "b"}));
    EXPECT_EQ(cache.totalCost(), 4);
}

TEST(LRUCacheTest, ConcurrentUseKeepsTheBoundsAndTheCostSum) {
    // Each value is its own cost, so the sum of the values must equal the
    // total cost whatever interleaving the threads took.
    LRUCache<int, std::int64_t> cache(500, 16);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&cache, t] {
            for (int i = 0; i < 2000; ++i) {
                int key = (i * 7 + t * 13) % 40;
                std::int64_t cost = (i + t) % 50;
                switch (i % 5) {
                    case 0:
                    case 1:
                        cache.setValue(cost, key, cost);
                        break;
                    case 2:
                        if (auto value = cache.value(key)) {
                            EXPECT_GE(*value, 0);
                        }
                        break;
                    case 3:
                        cache.removeValue(key);
                        break;
                    case 4:
                        if (i % 100 == 4) {
                            cache.removeValuesNotIn({1, 2, 3, 4, 5});
                        } else {
                            (void)cache.keyValuePairs();
                        }
                        break;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // Finish with an insertion so that the bounds must hold.
    cache.setValue(1, 99, 1);
    auto pairs = cache.keyValuePairs();
    std::int64_t sum = 0;
    for (const auto& [key, value] : pairs) {
        sum += value;
    }
    EXPECT_LE(pairs.size(), 16u);
    EXPECT_LE(cache.totalCost(), 500);
    EXPECT_EQ(cache.totalCost(), sum);
    EXPECT_EQ(cache.value(99), 1);
}

}  // namespace
}  // namespace vorsett
