#include "platform/EnvironmentSystemAppearance.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace vorsett {
namespace {

using Configuration = EnvironmentSystemAppearance::Configuration;

Configuration fromVariables(const std::map<std::string, std::string>& variables) {
    return EnvironmentSystemAppearance::configurationFromEnvironment(
        [&](const char* name) -> std::optional<std::string> {
            auto found = variables.find(name);
            if (found == variables.end()) {
                return std::nullopt;
            }
            return found->second;
        });
}

TEST(EnvironmentSystemAppearanceTest, ReadsTheEnvironment) {
    const struct {
        const char* name;
        std::map<std::string, std::string> variables;
        Configuration expected;
    } cases[] = {
        {"nothing set", {}, Configuration{}},
        {"dark", {{"VORSETT_APPEARANCE", "dark"}}, Configuration{true, {}}},
        {"dark in capitals", {{"VORSETT_APPEARANCE", "DARK"}}, Configuration{true, {}}},
        {"light", {{"VORSETT_APPEARANCE", "light"}}, Configuration{false, {}}},
        {"unknown appearance", {{"VORSETT_APPEARANCE", "sepia"}}, Configuration{false, {}}},
        {"every option on",
         {{"VORSETT_INCREASE_CONTRAST", "1"},
          {"VORSETT_REDUCE_TRANSPARENCY", "true"},
          {"VORSETT_REDUCE_MOTION", "Yes"}},
         Configuration{false, {true, true, true}}},
        {"options off or unclear",
         {{"VORSETT_INCREASE_CONTRAST", "0"},
          {"VORSETT_REDUCE_TRANSPARENCY", ""},
          {"VORSETT_REDUCE_MOTION", "maybe"}},
         Configuration{false, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fromVariables(c.variables), c.expected);
    }
}

TEST(EnvironmentSystemAppearanceTest, CurrentAppearanceFollowsDarknessAndContrast) {
    const struct {
        Configuration configuration;
        AppearanceName expected;
    } cases[] = {
        {Configuration{false, {}}, AppearanceName::aqua},
        {Configuration{true, {}}, AppearanceName::darkAqua},
        {Configuration{false, {true, false, false}}, AppearanceName::accessibilityHighContrastAqua},
        {Configuration{true, {true, false, false}},
         AppearanceName::accessibilityHighContrastDarkAqua},
        // Reducing transparency alone keeps the plain appearance.
        {Configuration{true, {false, true, false}}, AppearanceName::darkAqua},
    };
    for (const auto& c : cases) {
        EnvironmentSystemAppearance system(c.configuration);
        EXPECT_EQ(system.currentAppearance(), c.expected);
        EXPECT_EQ(system.displayOptions(), c.configuration.options);
        EXPECT_EQ(system.currentColors(), SystemColorTable::standard().colors(c.expected));
    }
}

TEST(EnvironmentSystemAppearanceTest, WithoutHighContrastColoursStaysPlain) {
    auto parsed = SystemColorTable::parse(R"({"appearances": {}})");
    ASSERT_TRUE(std::holds_alternative<SystemColorTable>(parsed));
    EnvironmentSystemAppearance system(Configuration{true, {true, false, false}},
                                       std::get<SystemColorTable>(parsed));
    EXPECT_EQ(system.currentAppearance(), AppearanceName::darkAqua);
    EXPECT_FALSE(system.colors(AppearanceName::accessibilityHighContrastDarkAqua));
    EXPECT_EQ(system.currentColors(), SystemColors{});
}

TEST(EnvironmentSystemAppearanceTest, SendsChangeNoticesForRealChangesOnly) {
    EnvironmentSystemAppearance system(Configuration{});
    std::vector<AppearanceChange> heard;
    std::vector<AppearanceName> seen;
    const std::uint64_t token = system.addChangeObserver([&](AppearanceChange change) {
        heard.push_back(change);
        // Observers may read the port: the change is already visible.
        seen.push_back(system.currentAppearance());
    });
    EXPECT_NE(token, 0u);

    system.setPrefersDark(false);
    system.setDisplayOptions({});
    EXPECT_TRUE(heard.empty());

    system.setPrefersDark(true);
    system.setDisplayOptions({false, false, true});
    EXPECT_EQ(heard, (std::vector<AppearanceChange>{AppearanceChange::systemColors,
                                                    AppearanceChange::displayOptions}));
    // Increase contrast changes the appearance too.
    system.setDisplayOptions({true, false, true});
    EXPECT_EQ(heard, (std::vector<AppearanceChange>{
                         AppearanceChange::systemColors, AppearanceChange::displayOptions,
                         AppearanceChange::displayOptions, AppearanceChange::systemColors}));
    EXPECT_EQ(seen.back(), AppearanceName::accessibilityHighContrastDarkAqua);

    system.removeChangeObserver(token);
    system.setPrefersDark(false);
    EXPECT_EQ(heard.size(), 4u);
}

}  // namespace
}  // namespace vorsett
