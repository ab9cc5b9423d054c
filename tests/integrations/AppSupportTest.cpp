#include <gtest/gtest.h>

#include <algorithm>

#include "integrations/AppSupport.h"
#include "platform/IntegrationApplicationIdentifiers.h"
#include "platform/Strings.h"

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

TEST(AppSupport, EveryRowsDescriptionHasAText) {
    for (const AppSupport& row : supportedApplications()) {
        EXPECT_NE(localizedString(row.descriptionKey), row.descriptionKey) << row.name;
    }
}

TEST(IntegrationApplicationIdentifiers, DesktopEntriesAndWindowClassesMapToTheTableKeys) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"slack", "com.tinyspeck.slackmacgap"},
        {"Slack", "com.tinyspeck.slackmacgap"},
        {"com.slack.Slack", "com.tinyspeck.slackmacgap"},
        {"slack_slack", "com.tinyspeck.slackmacgap"},
        {"discord", "com.hnc.Discord"},
        {"com.discordapp.Discord", "com.hnc.Discord"},
        {"discord-ptb", "com.hnc.Discord"},
        {"discord-canary", "com.hnc.Discord"},
        {"jetbrains-idea", "com.jetbrains.intellij"},
        {"com.jetbrains.IntelliJ-IDEA-Ultimate", "com.jetbrains.intellij"},
        {"intellij-idea-ultimate_intellij-idea-ultimate", "com.jetbrains.intellij"},
        {"jetbrains-idea-ce", "com.jetbrains.intellij.ce"},
        {"com.jetbrains.IntelliJ-IDEA-Community", "com.jetbrains.intellij.ce"},
        {"intellij-idea-community_intellij-idea-community", "com.jetbrains.intellij.ce"},
        {"SLACK", std::nullopt},
        {"jetbrains-pycharm", std::nullopt},
        {"slack-desktop-helper", std::nullopt},
        {"firefox", std::nullopt},
    };
    for (const auto& [name, identifier] : cases) {
        EXPECT_EQ(integrationBundleIdentifier(name), identifier) << name;
    }
}

TEST(IntegrationApplicationIdentifiers, EveryDesktopEntryMapsBackToItsIdentifier) {
    const std::vector<std::string> slack = integrationDesktopEntries("com.tinyspeck.slackmacgap");
    EXPECT_EQ(slack, (std::vector<std::string>{"slack", "com.slack.Slack", "slack_slack"}))
        << "window classes are not desktop entries";
    const std::vector<std::string> discord = integrationDesktopEntries("com.hnc.Discord");
    EXPECT_NE(std::find(discord.begin(), discord.end(), "discord-ptb"), discord.end());
    EXPECT_EQ(integrationDesktopEntries("com.jetbrains.intellij.ce").front(), "jetbrains-idea-ce");
    for (const char* identifier : {"com.tinyspeck.slackmacgap", "com.hnc.Discord",
                                   "com.jetbrains.intellij", "com.jetbrains.intellij.ce"}) {
        for (const std::string& entry : integrationDesktopEntries(identifier)) {
            EXPECT_EQ(integrationBundleIdentifier(entry), identifier) << entry;
        }
    }
    // Rows whose applications have no Linux version find nothing.
    for (const char* identifier : {"com.apple.Safari", "com.apple.finder", "com.apple.Terminal",
                                   "com.googlecode.iterm2", "com.DanPristupov.Fork"}) {
        EXPECT_TRUE(integrationDesktopEntries(identifier).empty()) << identifier;
    }
    EXPECT_TRUE(integrationDesktopEntries("slack").empty()) << "entries are not identifiers";
}

}  // namespace
}  // namespace vorsett
