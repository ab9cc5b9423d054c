#include "platform/DesktopEntry.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/TemporaryFolder.h"

namespace vorsett {
namespace {

TEST(DesktopEntryTest, ReadsNameIconAndVisibility) {
    const auto entry = DesktopEntry::parse(
        "# comment\n\n[Desktop Entry]\nType=Application\nName = Text\\sEditor\nIcon=accessories-"
        "text-editor\nExec=gedit %U\n\n[Desktop Action new]\nName=New Window\nNoDisplay=true\n",
        "");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, "Text Editor");
    EXPECT_EQ(entry->icon, "accessories-text-editor");
    EXPECT_TRUE(entry->isVisibleApplication());

    for (const char* flag : {"NoDisplay=true", "Hidden=true"}) {
        const auto hidden = DesktopEntry::parse(
            std::string("[Desktop Entry]\nType=Application\nName=X\n") + flag + "\n", "");
        ASSERT_TRUE(hidden) << flag;
        EXPECT_FALSE(hidden->isVisibleApplication()) << flag;
    }
    const auto link = DesktopEntry::parse("[Desktop Entry]\nType=Link\nName=Site\nURL=x\n", "");
    ASSERT_TRUE(link);
    EXPECT_FALSE(link->isVisibleApplication());
    EXPECT_FALSE(DesktopEntry::parse("[Desktop Entry]\nType=Application\nName=X\n", "")->icon);
}

TEST(DesktopEntryTest, PicksTheMostSpecificTranslation) {
    const std::string text =
        "[Desktop Entry]\nType=Application\nName=Files\nName[de]=Dateien\n"
        "Name[de_AT]=Dateien AT\nName[sr@latin]=Datoteke\n";
    struct Case {
        const char* locale;
        const char* name;
    };
    for (const auto& c : {Case{"", "Files"}, Case{"C", "Files"}, Case{"de_DE.UTF-8", "Dateien"},
                          Case{"de_AT.UTF-8", "Dateien AT"}, Case{"de", "Dateien"},
                          Case{"sr_RS@latin", "Datoteke"}, Case{"fr_FR", "Files"}}) {
        EXPECT_EQ(DesktopEntry::parse(text, c.locale)->name, c.name) << c.locale;
    }

    // An empty translation is no translation: the application keeps its name and icon
    // rather than going missing for the users of that language.
    std::optional<DesktopEntry> untranslated = DesktopEntry::parse(
        "[Desktop Entry]\nType=Application\nName=Files\nName[de]=\nIcon=folder\nIcon[de]=\n",
        "de_DE.UTF-8");
    ASSERT_TRUE(untranslated.has_value());
    EXPECT_EQ(untranslated->name, "Files");
    EXPECT_EQ(untranslated->icon, "folder");
}

TEST(DesktopEntryTest, MalformedEntriesAreNoEntries) {
    const char* cases[] = {
        "",
        "Name=X\n[Desktop Entry]\nType=Application\n",                   // a key before every group
        "[Other]\n[Desktop Entry]\nType=Application\nName=X\n",          // wrong first group
        "[Desktop Entry]\nType=Application\nName=X\n[Desktop Entry]\n",  // repeated group
        "[Desktop Entry]\nType=Application\nName=X\njust text\n",
        "[Desktop Entry]\nType=Application\nName=X\n=value\n",
        "[Desktop Entry\nType=Application\nName=X\n",
        "[Desktop Entry]\nName=X\n",                        // no Type
        "[Desktop Entry]\nType=Application\n",              // no Name
        "[Desktop Entry]\nType=Application\nName[de]=X\n",  // only a translated Name
        "[Desktop Entry]\nType=Application\nName=\n",
        "[Desktop Entry]\nType=Application\nName=X\nHidden=yes\n",
        "[Desktop Entry]\nType=Application\nName=\xC3\x28\n",      // invalid UTF-8
        "[Desktop Entry]\nType=Application\nName=\xED\xA0\x80\n",  // encoded surrogate
    };
    for (const char* text : cases) {
        EXPECT_FALSE(DesktopEntry::parse(text, "")) << text;
    }
}

TEST(DesktopEntryTest, DesktopFileIDsJoinSubfoldersWithDashes) {
    EXPECT_EQ(DesktopEntry::desktopFileID("org.gnome.Terminal.desktop"),
              "org.gnome.Terminal.desktop");
    EXPECT_EQ(DesktopEntry::desktopFileID("kde/konsole.desktop"), "kde-konsole.desktop");
    EXPECT_EQ(DesktopEntry::desktopFileID("a/b/c.desktop"), "a-b-c.desktop");
}

class DesktopEntryFileTest : public ::testing::Test {
  protected:
    std::filesystem::path write(const std::string& name, const std::string& text) {
        return temporary.write(name, text);
    }

    test::TemporaryFolder temporary;
    const std::filesystem::path& folder = temporary.path();
};

TEST_F(DesktopEntryFileTest, ReadsFilesWithinTheSizeBound) {
    const std::string header = "[Desktop Entry]\nType=Application\nName=Big\n";
    const auto fits = write(
        "fits.desktop",
        header + "#" + std::string(DesktopEntry::maximumFileSize - header.size() - 2, 'x') + "\n");
    ASSERT_EQ(std::filesystem::file_size(fits), DesktopEntry::maximumFileSize);
    EXPECT_TRUE(DesktopEntry::read(fits, ""));
    const auto tooBig =
        write("big.desktop", header + "#" + std::string(DesktopEntry::maximumFileSize, 'x') + "\n");
    EXPECT_FALSE(DesktopEntry::read(tooBig, ""));
    EXPECT_FALSE(DesktopEntry::read(folder / "missing.desktop", ""));
    EXPECT_FALSE(DesktopEntry::read(folder, ""));  // a folder is no entry
    std::filesystem::create_symlink(fits, folder / "link.desktop");
    EXPECT_EQ(DesktopEntry::read(folder / "link.desktop", "")->name, "Big");
}

}  // namespace
}  // namespace vorsett
