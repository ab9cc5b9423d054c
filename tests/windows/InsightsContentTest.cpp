#include "windows/InsightsContent.h"

#include <map>

#include <gtest/gtest.h>

#include "platform/Strings.h"

namespace vorsett {
namespace insightscontent_test {
namespace {

const ApplicationNameLookup installed =
    [](const std::string& identifier) -> std::optional<std::string> {
    static const std::map<std::string, std::string> names{
        {"org.example.foo", "Foo.app"}, {"org.example.twice", "My.app Tools.app"}};
    auto found = names.find(identifier);
    return found == names.end() ? std::nullopt : std::optional(found->second);
};

TEST(InsightsContentTest, NothingRecordedShowsZerosAndNoApplications) {
    InsightsContent content = makeInsightsContent(SwitchStatistics{}, installed, "en_US");
    EXPECT_EQ(content.total, "0");
    EXPECT_EQ(content.beyondCommandTabShare, "0%");
    EXPECT_EQ(content.searchShare, "0%");
    EXPECT_EQ(content.beyondCommandTabFraction, 0);
    EXPECT_TRUE(content.topApplications.empty());
}

TEST(InsightsContentTest, SharesAndCountsUseTheLocalesFormats) {
    SwitchStatistics statistics{1000, 426, 1, {{"org.example.foo", 1000}}};
    InsightsContent content = makeInsightsContent(statistics, installed, "en_US");
    EXPECT_EQ(content.total, "1,000");
    EXPECT_EQ(content.beyondCommandTabShare, "43%");
    EXPECT_DOUBLE_EQ(content.beyondCommandTabFraction, 0.426);
    EXPECT_EQ(content.searchShare, "0%");
    EXPECT_EQ(makeInsightsContent(statistics, installed, "de_DE").total, "1.000");
}

TEST(InsightsContentTest, TheWordsUnderTheTotalAgreeWithItsNumber) {
    const struct {
        std::int64_t total;
        const char* captionKey;
    } cases[] = {
        {0, "insights_total"},  {1, "insights_total_one"}, {2, "insights_total"},
        {11, "insights_total"}, {21, "insights_total"},
    };
    for (const auto& example : cases) {
        SwitchStatistics statistics{example.total, 0, 0, {}};
        EXPECT_EQ(makeInsightsContent(statistics, installed, "en_US").totalCaption,
                  localizedString(example.captionKey))
            << example.total;
    }
    EXPECT_NE(localizedString("insights_total_one"), localizedString("insights_total"));
}

TEST(InsightsContentTest, TopFiveWithTiesNamesAndFractions) {
    SwitchStatistics statistics;
    for (int i = 0; i < 10; ++i) {
        statistics.countsByBundleIdentifier["app." + std::to_string(i)] = i < 5 ? 3 : 10 + i;
    }
    statistics.countsByBundleIdentifier["org.example.foo"] = 3;
    statistics.countsByBundleIdentifier["org.example.twice"] = 1;
    InsightsContent content = makeInsightsContent(statistics, installed, "en_US");
    std::vector<std::string> order;
    for (const auto& application : content.topApplications) {
        order.push_back(application.bundleIdentifier);
    }
    ASSERT_EQ(order, (std::vector<std::string>{"app.9", "app.8", "app.7", "app.6", "app.5"}));
    EXPECT_EQ(content.topApplications[0].fraction, 1.0);
    EXPECT_DOUBLE_EQ(content.topApplications[4].fraction, 15.0 / 19.0);
    // Not installed: listed under its bundle identifier.
    EXPECT_EQ(content.topApplications[0].name, "app.9");

    SwitchStatistics named{4, 0, 0, {{"org.example.foo", 3}, {"org.example.twice", 1}}};
    content = makeInsightsContent(named, installed, "en_US");
    EXPECT_EQ(content.topApplications[0].name, "Foo");
    EXPECT_EQ(content.topApplications[1].name, "My Tools");
    EXPECT_EQ(content.topApplications[1].count, "1");
}

TEST(InsightsContentTest, ShareBarsNeverShrinkBelowTheirHeight) {
    EXPECT_EQ(shareBarFillWidth(1.0, 120, 4), 120);
    EXPECT_EQ(shareBarFillWidth(0.001, 120, 4), 4);
    EXPECT_EQ(shareBarFillWidth(0, 120, 4), 0);
    EXPECT_EQ(shareBarFillWidth(3.0, 120, 4), 120);
    EXPECT_EQ(shareBarFillWidth(-1.0, 120, 4), 0);
}

}  // namespace
}  // namespace insightscontent_test
}  // namespace vorsett
