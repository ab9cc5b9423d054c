#include "platform/sim/SimulatedApplicationFolder.h"

#include <gtest/gtest.h>

#include "platform/DesktopEntry.h"
#include "support/TemporaryFolder.h"

namespace vorsett {
namespace {

RunningApplication application(std::optional<std::string> bundle, std::optional<std::string> name) {
    RunningApplication result;
    result.bundleIdentifier = std::move(bundle);
    result.localizedName = std::move(name);
    return result;
}

TEST(SimulatedApplicationFolderTest, WritesOneReadableEntryPerApplication) {
    test::TemporaryFolder folder;
    auto withIcon = application("org.notes", "Notes\nand more \\ things");
    withIcon.icon = IconHandle{7};
    std::error_code error;
    const auto written = writeDesktopEntries(
        {withIcon, application("org.plain", "Plain"), application(std::nullopt, "No id"),
         application("org.nameless", std::nullopt), application("../escape", "Escape"),
         application(".hidden", "Hidden")},
        folder.path() / "applications", error);
    EXPECT_FALSE(error);
    ASSERT_EQ(written.size(), 2u);
    const auto notes = DesktopEntry::read(written[0], "");
    ASSERT_TRUE(notes);
    EXPECT_EQ(notes->name, "Notes\nand more \\ things");
    EXPECT_EQ(notes->icon, "icon-7");
    EXPECT_EQ(written[1].filename(), "org.plain.desktop");
    EXPECT_FALSE(DesktopEntry::read(written[1], "")->icon);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "escape.desktop"));
}

}  // namespace
}  // namespace vorsett
