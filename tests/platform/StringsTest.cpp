#include "platform/Strings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/Log.h"
#include "support/TemporaryFolder.h"

namespace vorsett {
namespace {

namespace fs = std::filesystem;

struct FormatCase {
    std::string format;
    std::vector<FormatArgument> arguments;
    std::string expected;
};

TEST(StringsTest, FormatsFillPlaceholdersWithArgumentsAsPlainText) {
    const std::vector<FormatCase> cases = {
        {"Window %ld", {std::int64_t{3}}, "Window 3"},
        {"%@ — %@", {std::string("Mail"), std::string("Inbox")}, "Mail — Inbox"},
        {"%2$@ before %1$@", {std::string("one"), std::string("two")}, "two before one"},
        {"%lld of %d", {std::int64_t{-9000000000}, std::int64_t{7}}, "-9000000000 of 7"},
        {"%@ items", {std::int64_t{12}}, "12 items"},
        {"%.1f%%", {0.25}, "0.2%"},
        {"%03d|%-3d|", {std::int64_t{5}, std::int64_t{5}}, "005|5  |"},
        {"%.2f", {std::int64_t{2}}, "2.00"},
        {"%lu", {std::int64_t{42}}, "42"},
        {"100%% sure", {}, "100% sure"},
        // Arguments never act as formats.
        {"Title: %@", {std::string("50% off %@ %d {0}")}, "Title: 50% off %@ %d {0}"},
        // Mistakes in the table stay visible instead of breaking the text.
        {"%d windows", {std::string("many")}, "%d windows"},
        {"%@ and %@", {std::string("only")}, "only and %@"},
        {"%3$@", {std::string("a")}, "%3$@"},
        {"%0$@ %k 5%", {std::string("a")}, "%0$@ %k 5%"},
        {"", {std::string("unused")}, ""},
    };
    for (const FormatCase& c : cases) {
        EXPECT_EQ(formatWithArguments(c.format, c.arguments), c.expected) << c.format;
    }
}

TEST(StringsTest, VariadicFormatConvertsIntegersDoublesAndStrings) {
    // The key is missing from the table, so the key itself is the format.
    EXPECT_EQ(localizedFormat("%@ has %ld windows (%.1f)", "Mail", 3, 1.5),
              "Mail has 3 windows (1.5)");
    std::string title = "x";
    EXPECT_EQ(localizedFormat("[%@]", title), "[x]");
    EXPECT_EQ(localizedFormat("no_such_key", std::vector<FormatArgument>{}), "no_such_key");
}

TEST(StringsTest, TableTextsAreFoundByKeyAndMissingKeysGiveTheKey) {
    EXPECT_EQ(localizedString("window_ordinal"), "Window %ld");
    EXPECT_EQ(localizedFormat("window_ordinal", 2), "Window 2");
    EXPECT_EQ(localizedString("not_a_key_anywhere"), "not_a_key_anywhere");
    EXPECT_EQ(localizedString(""), "");
}

class StringsTableFileTest : public testing::Test {
  protected:
    fs::path write(const std::string& text) { return folder_.write("en.json", text); }

    test::TemporaryFolder folder_;
};

TEST_F(StringsTableFileTest, LoadsAFlatObjectOfTexts) {
    std::string error;
    StringsTable table = StringsTable::load(write(R"({"a_key": "A", "b_key": "%@ b"})"), &error);
    EXPECT_TRUE(error.empty());
    EXPECT_TRUE(table.contains("a_key"));
    EXPECT_EQ(table.text("b_key"), "%@ b");
    EXPECT_EQ(table.text("c_key"), "c_key");
}

TEST_F(StringsTableFileTest, UnusableFilesGiveAnEmptyTableAndAReason) {
    for (const std::string& text :
         std::vector<std::string>{"{\"a\": ", "[\"a\"]", R"({"a": "A", "b": 2})"}) {
        std::string error;
        StringsTable table = StringsTable::load(write(text), &error);
        EXPECT_FALSE(error.empty()) << text;
        EXPECT_EQ(table.text("a"), "a");
    }
    std::string error;
    StringsTable::load(folder_.path() / "missing.json", &error);
    EXPECT_FALSE(error.empty());
}

TEST(StringsTest, ResourcesFolderCanBeOverriddenByEnvironment) {
    const char* saved = std::getenv("VORSETT_RESOURCES");
    std::optional<std::string> previous = saved ? std::optional<std::string>(saved) : std::nullopt;
    ::setenv("VORSETT_RESOURCES", "/opt/elsewhere", 1);
    EXPECT_EQ(resourcesDirectory(), fs::path("/opt/elsewhere"));
    ::setenv("VORSETT_RESOURCES", "", 1);
    EXPECT_EQ(resourcesDirectory(), fs::path(VORSETT_RESOURCES_DIR));
    if (previous) {
        ::setenv("VORSETT_RESOURCES", previous->c_str(), 1);
    } else {
        ::unsetenv("VORSETT_RESOURCES");
    }
}

TEST_F(StringsTableFileTest, InstalledResourcesLieInTheShareFolderBesideTheExecutable) {
    const fs::path prefix = folder_.path() / "usr";
    const fs::path executable = prefix / "bin" / "vorsett";
    // Before the resources are installed (a build tree's executable) there are none.
    EXPECT_EQ(installedResourcesDirectory(executable), std::nullopt);
    // A share folder without the strings table is not the program's.
    fs::create_directories(prefix / "share" / "vorsett" / "symbols");
    EXPECT_EQ(installedResourcesDirectory(executable), std::nullopt);
    folder_.write("usr/share/vorsett/strings/en.json", "{}");
    EXPECT_EQ(installedResourcesDirectory(executable), prefix / "share" / "vorsett");
    EXPECT_EQ(installedResourcesDirectory(fs::path()), std::nullopt);
}

}  // namespace
}  // namespace vorsett
