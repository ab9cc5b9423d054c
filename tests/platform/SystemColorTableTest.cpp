#include "platform/SystemColorTable.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/StandardSystemAppearance.h"

namespace vorsett {
namespace {

std::string entry(const std::string& name, const std::string& label = "[0, 0, 0, 0.85]") {
    return "\"" + name +
           "\": {"
           "\"windowBackground\": [236, 236, 236], \"textBackground\": [255, 255, 255],"
           "\"controlBackground\": [255, 255, 255],"
           "\"unemphasizedSelectedContentBackground\": [220, 220, 220],"
           "\"selectedControl\": [179, 215, 255], \"label\": " +
           label +
           ", \"secondaryLabel\": [0, 0, 0, 0.5], \"tertiaryLabel\": [0, 0, 0, 0.26],"
           "\"separator\": [0, 0, 0, 0.1], \"keyboardFocusIndicator\": [0, 103, 244, 0.5],"
           "\"controlAccent\": [0, 122, 255], \"selectedContentBackground\": [0, 100, 225]}";
}

TEST(SystemColorTableTest, ShippedTableGivesEveryAppearance) {
    const SystemColorTable& table = SystemColorTable::standard();
    for (AppearanceName name : {AppearanceName::aqua, AppearanceName::darkAqua,
                                AppearanceName::accessibilityHighContrastAqua,
                                AppearanceName::accessibilityHighContrastDarkAqua}) {
        SCOPED_TRACE(std::string(SystemColorTable::tableName(name)));
        std::optional<SystemColors> colors = table.colors(name);
        ASSERT_TRUE(colors);
        // Labels are opaque enough to read and darker than the window in
        // light appearances, lighter in dark ones.
        EXPECT_GT(colors->label.alpha, 0.8);
        EXPECT_EQ(colors->label.red < colors->windowBackground.red, !isDarkAppearance(name));
    }
    // The increased-contrast forms draw labels and separators stronger.
    EXPECT_GT(table.colors(AppearanceName::accessibilityHighContrastAqua)->separator.alpha,
              table.colors(AppearanceName::aqua)->separator.alpha);
    EXPECT_GT(table.colors(AppearanceName::accessibilityHighContrastDarkAqua)->label.alpha,
              table.colors(AppearanceName::darkAqua)->label.alpha);
    // The standard palette is the table's plain light and dark entries.
    EXPECT_EQ(StandardSystemAppearance::lightColors(), table.colors(AppearanceName::aqua));
    EXPECT_EQ(StandardSystemAppearance::darkColors(), table.colors(AppearanceName::darkAqua));
    EXPECT_EQ(StandardSystemAppearance::lightColors().label, Color::black(0.85));
}

TEST(SystemColorTableTest, ReadsColoursExactlyAndLeavesOutMissingAppearances) {
    auto parsed = SystemColorTable::parse("{\"appearances\": {" + entry("dark") + "}}");
    ASSERT_TRUE(std::holds_alternative<SystemColorTable>(parsed)) << std::get<std::string>(parsed);
    const SystemColorTable& table = std::get<SystemColorTable>(parsed);
    EXPECT_FALSE(table.colors(AppearanceName::aqua));
    ASSERT_TRUE(table.colors(AppearanceName::darkAqua));
    EXPECT_EQ(table.colors(AppearanceName::darkAqua)->windowBackground, Color::rgb8(236, 236, 236));
    EXPECT_EQ(table.colors(AppearanceName::darkAqua)->label, Color::black(0.85));
}

TEST(SystemColorTableTest, RejectsBrokenTables) {
    const struct {
        const char* name;
        std::string json;
        const char* message;
    } cases[] = {
        {"not JSON", "{\"appearances\": ", "not valid JSON"},
        {"no appearances", "{\"light\": {}}", "no \"appearances\""},
        {"unknown appearance", "{\"appearances\": {" + entry("sepia") + "}}", "sepia"},
        {"missing colour", "{\"appearances\": {\"light\": {\"label\": [0, 0, 0]}}}",
         "lacks \"windowBackground\""},
        {"component out of range", "{\"appearances\": {" + entry("light", "[0, 0, 256]") + "}}",
         "invalid \"label\""},
        {"alpha out of range", "{\"appearances\": {" + entry("light", "[0, 0, 0, 1.5]") + "}}",
         "invalid \"label\""},
        {"too few components", "{\"appearances\": {" + entry("light", "[0, 0]") + "}}",
         "invalid \"label\""},
        {"text instead of numbers", "{\"appearances\": {" + entry("light", "\"#000000\"") + "}}",
         "invalid \"label\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto parsed = SystemColorTable::parse(c.json);
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
        EXPECT_NE(std::get<std::string>(parsed).find(c.message), std::string::npos)
            << std::get<std::string>(parsed);
    }
    auto missing = SystemColorTable::load("/nonexistent/system-colors.json");
    ASSERT_TRUE(std::holds_alternative<std::string>(missing));
    EXPECT_NE(std::get<std::string>(missing).find("cannot open"), std::string::npos);
}

}  // namespace
}  // namespace vorsett
