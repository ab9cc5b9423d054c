#include "control/SearchRetention.h"

#include <gtest/gtest.h>

namespace vorsett {
namespace {

SwitchTargetIdentity applicationIdentity(const std::string& url) {
    return SwitchTargetIdentity::forApplication(url);
}

TEST(SearchRetentionTest, ASearchBegunInAScopeKeepsTheRowTheUserSteppedInFrom) {
    SearchRetention retention;
    retention.retainRailScope(applicationIdentity("/apps/Notes"), "com.example.Notes");
    retention.begin(WindowListViewport{9, 120, 396.0}, true, "com.example.Notes",
                    applicationIdentity("/apps/Other"));
    EXPECT_TRUE(retention.retainsRail());
    EXPECT_EQ(retention.railScopeTargetIdentity(), applicationIdentity("/apps/Notes"));
    ASSERT_TRUE(retention.viewportBeforeSearch());
    EXPECT_EQ(retention.viewportBeforeSearch()->offsetInPoints, 120);

    // Without a retained row, the scope's root row is kept.
    retention.reset();
    EXPECT_FALSE(retention.viewportBeforeSearch());
    EXPECT_FALSE(retention.railScopeBundleIdentifier());
    retention.begin(WindowListViewport{9, 0, std::nullopt}, false, std::nullopt,
                    applicationIdentity("/apps/Other"));
    EXPECT_FALSE(retention.retainsRail());
    EXPECT_EQ(retention.railScopeTargetIdentity(), applicationIdentity("/apps/Other"));
}

TEST(SearchRetentionTest, OnlyTheLatestApplicationSearchCountsAcrossResets) {
    SearchRetention retention;
    const std::int64_t first = retention.nextApplicationSearch();
    const std::int64_t second = retention.nextApplicationSearch();
    EXPECT_FALSE(retention.isLatestApplicationSearch(first));
    EXPECT_TRUE(retention.isLatestApplicationSearch(second));
    retention.reset();
    EXPECT_TRUE(retention.isLatestApplicationSearch(second)) << "a reset numbers nothing";
    EXPECT_GT(retention.nextApplicationSearch(), second);
}

}  // namespace
}  // namespace vorsett
