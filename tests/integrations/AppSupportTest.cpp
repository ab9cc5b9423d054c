#include <gtest/gtest.h>

#include "integrations/AppSupport.h"
#include "platform/IntegrationApplicationIdentifiers.h"

namespace vorsett {
namespace {

using Option = AppSupport::Option;

TEST(AppSupport, TableListsTheApplicationsInOrderWithTheirOptions) {
    struct Row {
        const char* name;
        std::vector<Option> options;
        AppSupport::Availability availability;
    };
    const std::vector<Row> expected{
        {"Discord",
         {Option::splitByServer, Option::showServerIcons},
         AppSupport::Availability::available},
        {"Slack",
         {Option::splitByWorkspace, Option::showWorkspaceIcons},
         AppSupport::Availability::available},
        {"Finder", {}, AppSupport::Availability::available},
        {"Terminal", {}, AppSupport::Availability::available},
        {"iTerm2", {}, AppSupport::Availability::available},
        {"Fork", {}, AppSupport::Availability::available},
        {"IntelliJ IDEA", {}, AppSupport::Availability::available},
        {"Safari",
         {Option::splitByProfile, Option::showProfileIcons},
         AppSupport::Availability::available},
        {"Google Chrome", {}, AppSupport::Availability::comingSoon},
    };
    const std::vector<AppSupport>& table = supportedApplications();
    ASSERT_EQ(table.size(), expected.size());
    for (std::size_t index = 0; index < table.size(); ++index) {
        SCOPED_TRACE(expected[index].name);
        EXPECT_EQ(table[index].name, expected[index].name);
        EXPECT_EQ(table[index].options, expected[index].options);
        EXPECT_EQ(table[index].availability, expected[index].availability);
    }
    EXPECT_EQ(&supportedApplications(), &table) << "built once and shared";
}

TEST(AppSupport, LookupIsExactAndFindsEveryIdentifierOfARow) {
    EXPECT_EQ(supportedApplication("com.jetbrains.intellij.ce")->name, "IntelliJ IDEA");
    EXPECT_EQ(supportedApplication("com.jetbrains.intellij")->name, "IntelliJ IDEA");
    EXPECT_EQ(supportedApplication("com.apple.Terminal")->descriptionKey, "supported_app_terminal");
    EXPECT_FALSE(supportedApplication("com.apple.terminal").has_value());
    EXPECT_FALSE(supportedApplication("com.apple.Finder").has_value());
    EXPECT_FALSE(supportedApplication("").has_value());
}

TEST(AppSupport, RowsThatDifferOnlyInOptionOrderAreNotEqual) {
    AppSupport row = supportedApplications()[0];
    AppSupport swapped = row;
    std::swap(swapped.options[0], swapped.options[1]);
    EXPECT_NE(row, swapped);
    InstalledAppSupport installed{supportedApplications()[6], "com.jetbrains.intellij.ce",
                                  "/opt/idea"};
    EXPECT_EQ(installed, (InstalledAppSupport{supportedApplications()[6],
                                              "com.jetbrains.intellij.ce", "/opt/idea"}));
}

TEST(IntegrationApplicationIdentifiers, DesktopEntriesAndWindowClassesMapToTheTableKeys) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"slack", "com.tinyspeck.slackmacgap"},           {"Slack", "com.tinyspeck.slackmacgap"},
        {"com.slack.Slack", "com.tinyspeck.slackmacgap"}, {"discord", "com.hnc.Discord"},
        {"com.discordapp.Discord", "com.hnc.Discord"},    {"SLACK", std::nullopt},
        {"slack-desktop-helper", std::nullopt},           {"firefox", std::nullopt},
    };
    for (const auto& [name, identifier] : cases) {
        EXPECT_EQ(integrationBundleIdentifier(name), identifier) << name;
    }
}

}  // namespace
}  // namespace vorsett
