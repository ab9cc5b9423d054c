#include "platform/IconTheme.h"

#include <gtest/gtest.h>

#include <string>

#include "support/TemporaryFolder.h"

namespace vorsett {
namespace {

using namespace std::string_literals;

// A theme tree in a temporary folder: a user's icon folder and a system
// data folder with icon themes and plain pixmaps.
class IconThemeTest : public ::testing::Test {
  protected:
    IconThemeTest() {
        folders.icons = {root.path() / "home-icons", root.path() / "data" / "icons"};
        folders.pixmaps = {root.path() / "data" / "pixmaps"};
        index("Custom", "Parent",
              "[16x16/apps]\nSize=16\nType=Fixed\n"
              "[48x48/apps]\nSize=48\n"
              "[128x128/apps]\nSize=128\nType=Fixed\n"
              "[scalable/apps]\nSize=64\nMinSize=8\nMaxSize=96\nType=Scalable\n",
              "16x16/apps,48x48/apps,128x128/apps,scalable/apps");
        index("Parent", "Grandparent", "[32x32/apps]\nSize=32\nType=Fixed\n", "32x32/apps");
        index("Grandparent", "", "[32x32/apps]\nSize=32\nType=Fixed\n", "32x32/apps");
        index("hicolor", "", "[48x48/apps]\nSize=48\nType=Fixed\n", "48x48/apps");
    }

    // Writes an index.theme to the system data folder.
    void index(const std::string& theme, const std::string& inherits, const std::string& groups,
               const std::string& directories) {
        root.write("data/icons/" + theme + "/index.theme",
                   "[Icon Theme]\nName=" + theme + "\nInherits=" + inherits +
                       "\nDirectories=" + directories + "\n" + groups);
    }

    std::filesystem::path icon(const std::string& relativePath) {
        return root.write(relativePath, "image");
    }

    std::string found(const IconTheme& theme, std::string_view name, int pixels) {
        std::optional<std::filesystem::path> file = theme.find(name, pixels);
        return file ? file->lexically_relative(root.path()).string() : "nothing";
    }

    test::TemporaryFolder root;
    IconTheme::Folders folders;
};

TEST_F(IconThemeTest, PicksTheFolderThatServesTheSizeElseTheNearest) {
    icon("data/icons/Custom/16x16/apps/exact.png");
    icon("data/icons/Custom/128x128/apps/exact.png");
    icon("data/icons/Custom/16x16/apps/near.png");
    icon("data/icons/Custom/48x48/apps/near.png");
    icon("data/icons/Custom/16x16/apps/vector.png");
    icon("data/icons/Custom/scalable/apps/vector.svg");
    icon("data/icons/Custom/128x128/apps/kinds.xpm");
    // The user's own folder comes before the system's for the same theme
    // folder, even without an index.theme of its own.
    icon("home-icons/Custom/48x48/apps/mine.png");
    icon("data/icons/Custom/48x48/apps/mine.png");
    const IconTheme theme = IconTheme::load(folders, "Custom");

    struct Case {
        const char* name;
        int pixels;
        const char* file;
    };
    for (const Case& c : {
             Case{"exact", 128, "data/icons/Custom/128x128/apps/exact.png"},
             Case{"exact", 16, "data/icons/Custom/16x16/apps/exact.png"},
             // 48 is 80 away from 128, 16 is 112 away.
             Case{"near", 128, "data/icons/Custom/48x48/apps/near.png"},
             // A threshold folder serves its size give or take two.
             Case{"near", 50, "data/icons/Custom/48x48/apps/near.png"},
             Case{"near", 20, "data/icons/Custom/16x16/apps/near.png"},
             // The drawing serves 8 to 96 as it is, and is nearer 128 than 16.
             Case{"vector", 64, "data/icons/Custom/scalable/apps/vector.svg"},
             Case{"vector", 128, "data/icons/Custom/scalable/apps/vector.svg"},
             Case{"vector", 16, "data/icons/Custom/16x16/apps/vector.png"},
             Case{"kinds", 128, "data/icons/Custom/128x128/apps/kinds.xpm"},
             Case{"mine", 48, "home-icons/Custom/48x48/apps/mine.png"},
             // A suffix on the name is dropped, as entries often carry one.
             Case{"exact.png", 128, "data/icons/Custom/128x128/apps/exact.png"},
             Case{"missing", 128, "nothing"},
             Case{"exact", 0, "nothing"},
         }) {
        EXPECT_EQ(found(theme, c.name, c.pixels), c.file) << c.name << " at " << c.pixels;
    }
}

TEST_F(IconThemeTest, FallsBackThroughInheritedThemesThenHicolorThenPixmaps) {
    icon("data/icons/Grandparent/32x32/apps/inherited.png");
    icon("data/icons/Parent/32x32/apps/both.png");
    icon("data/icons/hicolor/48x48/apps/both.png");
    icon("data/icons/hicolor/48x48/apps/fallback.png");
    icon("data/pixmaps/plain.xpm");
    icon("data/pixmaps/fallback.png");
    // Only folders listed in the index count.
    icon("data/icons/Custom/unlisted/apps/hidden.png");
    const IconTheme theme = IconTheme::load(folders, "Custom");

    EXPECT_EQ(theme.themeNames(),
              (std::vector<std::string>{"Custom", "Parent", "Grandparent", "hicolor"}));
    EXPECT_EQ(found(theme, "inherited", 128), "data/icons/Grandparent/32x32/apps/inherited.png");
    EXPECT_EQ(found(theme, "both", 48), "data/icons/Parent/32x32/apps/both.png");
    EXPECT_EQ(found(theme, "fallback", 128), "data/icons/hicolor/48x48/apps/fallback.png");
    EXPECT_EQ(found(theme, "plain", 128), "data/pixmaps/plain.xpm");
    EXPECT_EQ(found(theme, "hidden", 128), "nothing");

    // A theme that is not installed leaves hicolor.
    const IconTheme absent = IconTheme::load(folders, "Absent");
    EXPECT_EQ(absent.themeNames(), (std::vector<std::string>{"hicolor"}));
    EXPECT_EQ(found(absent, "fallback", 128), "data/icons/hicolor/48x48/apps/fallback.png");
    EXPECT_EQ(found(absent, "inherited", 128), "nothing");
}

TEST_F(IconThemeTest, AnInheritanceLoopIsFollowedOnce) {
    index("Loop", "Other,Loop", "[32x32/apps]\nSize=32\n", "32x32/apps");
    index("Other", "Loop,hicolor", "[32x32/apps]\nSize=32\n", "32x32/apps");
    icon("data/pixmaps/plain.png");
    const IconTheme theme = IconTheme::load(folders, "Loop");

    EXPECT_EQ(theme.themeNames(), (std::vector<std::string>{"Loop", "Other", "hicolor"}));
    EXPECT_EQ(found(theme, "missing", 32), "nothing");
    EXPECT_EQ(found(theme, "plain", 32), "data/pixmaps/plain.png");
}

TEST_F(IconThemeTest, AbsolutePathsAreTakenOnlyForReadableImageFiles) {
    const std::filesystem::path png = icon("elsewhere/logo.png");
    const std::filesystem::path svg = icon("elsewhere/logo.SVG");
    const std::filesystem::path text = icon("elsewhere/notes.txt");
    std::filesystem::create_directories(root.path() / "elsewhere" / "folder.png");
    const IconTheme theme = IconTheme::load(folders, "Custom");

    EXPECT_EQ(theme.find(png.string(), 128), png);
    EXPECT_EQ(theme.find(svg.string(), 128), svg);
    EXPECT_FALSE(theme.find(text.string(), 128));
    EXPECT_FALSE(theme.find((root.path() / "elsewhere" / "folder.png").string(), 128));
    EXPECT_FALSE(theme.find((root.path() / "elsewhere" / "gone.png").string(), 128));
}

TEST_F(IconThemeTest, NamesThatLookLikePathsNameNothing) {
    icon("data/icons/Custom/128x128/apps/exact.png");
    icon("data/icons/hicolor/48x48/apps/fallback.png");
    icon("data/pixmaps/plain.png");
    icon("data/pixmaps/sub/inner.png");
    const IconTheme theme = IconTheme::load(folders, "Custom");

    // Each would reach an existing file if it were joined to a folder.
    for (const std::string& name :
         {"../hicolor/48x48/apps/fallback"s, "128x128/apps/exact"s, "sub/inner"s,
          "../pixmaps/plain"s, ".."s, ""s, "."s, "exact\0evil"s, "apps/../exact"s}) {
        EXPECT_EQ(found(theme, name, 128), "nothing") << name;
    }
    EXPECT_FALSE(IconTheme::isPlainName("a/b"));
    EXPECT_TRUE(IconTheme::isPlainName("org.example.App"));
}

TEST_F(IconThemeTest, HostileThemeNamesAndFoldersAreIgnored) {
    // A theme that names a parent outside the icon folders and a folder that
    // climbs out of the theme.
    index("Hostile", "../../elsewhere,/abs",
          "[../../elsewhere]\nSize=48\n[/abs]\nSize=48\n[48x48/apps]\nSize=48\n",
          "../../elsewhere,/abs,48x48/apps");
    root.write("elsewhere/index.theme", "[Icon Theme]\nDirectories=.\n[.]\nSize=48\n");
    icon("elsewhere/escaped.png");
    const IconTheme theme = IconTheme::load(folders, "Hostile");

    EXPECT_EQ(theme.themeNames(), (std::vector<std::string>{"Hostile", "hicolor"}));
    EXPECT_EQ(found(theme, "escaped", 48), "nothing");
    EXPECT_EQ(IconTheme::load(folders, "../data/icons/Custom").themeNames(),
              (std::vector<std::string>{"hicolor"}));
}

TEST(IconThemeIndexTest, ReadsDirectoriesAndTheirSizes) {
    std::optional<IconThemeIndex> index = IconThemeIndex::parse(
        "# comment\n[Icon Theme]\nName=T\nInherits = A, B ,\n"
        "Directories=fixed,scaled,threshold,nosize,huge,badtype,fixed\n"
        "ScaledDirectories=double\n"
        "[fixed]\nSize=32\nType=Fixed\n"
        "[scaled]\nSize=48\nMinSize=16\nMaxSize=256\nType=Scalable\n"
        "[threshold]\nSize=24\nThreshold=4\n"
        "[nosize]\nType=Fixed\n"
        "[huge]\nSize=99999999999\n"
        "[badtype]\nSize=16\nType=Stretchy\n"
        "[double]\nSize=32\nScale=2\nType=Fixed\n");
    ASSERT_TRUE(index);
    EXPECT_EQ(index->inherits, (std::vector<std::string>{"A", "B"}));
    ASSERT_EQ(index->directories.size(), 4u);
    const auto& fixed = index->directories[0];
    const auto& scaled = index->directories[1];
    const auto& threshold = index->directories[2];
    const auto& twice = index->directories[3];
    EXPECT_EQ(twice.path, "double");

    struct Case {
        const IconThemeIndex::Directory* directory;
        int pixels;
        bool matches;
        int distance;
    };
    for (const Case& c :
         {Case{&fixed, 32, true, 0}, Case{&fixed, 30, false, 2}, Case{&fixed, 128, false, 96},
          Case{&scaled, 16, true, 0}, Case{&scaled, 256, true, 0}, Case{&scaled, 8, false, 8},
          Case{&scaled, 300, false, 44}, Case{&threshold, 20, true, 0},
          Case{&threshold, 28, true, 0}, Case{&threshold, 32, false, 4},
          Case{&threshold, 16, false, 4}, Case{&twice, 64, true, 0}, Case{&twice, 32, false, 32}}) {
        EXPECT_EQ(c.directory->matches(c.pixels), c.matches)
            << c.directory->path << " at " << c.pixels;
        EXPECT_EQ(c.directory->distance(c.pixels), c.distance)
            << c.directory->path << " at " << c.pixels;
    }
    EXPECT_FALSE(IconThemeIndex::parse("[Desktop Entry]\nName=x\n"));
}

TEST(IconThemeSettingsTest, TheDesktopsSettingsChooseTheTheme) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        const char* theme;
    };
    const std::vector<Case> cases = {
        {"no settings", {}, "hicolor"},
        {"GTK 3",
         {{"gtk-3.0/settings.ini", "[Settings]\ngtk-icon-theme-name = Adwaita\n"}},
         "Adwaita"},
        {"GTK 4 quoted",
         {{"gtk-4.0/settings.ini", "[Settings]\ngtk-icon-theme-name=\"Papirus-Dark\"\n"}},
         "Papirus-Dark"},
        {"KDE", {{"kdeglobals", "[General]\nTheme=wrong\n[Icons]\nTheme=breeze\n"}}, "breeze"},
        {"GTK before KDE",
         {{"gtk-3.0/settings.ini", "[Settings]\ngtk-icon-theme-name=Adwaita\n"},
          {"kdeglobals", "[Icons]\nTheme=breeze\n"}},
         "Adwaita"},
        {"a path is no name",
         {{"gtk-3.0/settings.ini", "[Settings]\ngtk-icon-theme-name=../../etc\n"}},
         "hicolor"},
        // A file past the reader's limit chooses nothing, however its lines run.
        {"an oversized file",
         {{"gtk-3.0/settings.ini",
           "[Settings]\ngtk-icon-theme-name=" + std::string(300 * 1024, 'a') + "\n"},
          {"kdeglobals", "[Icons]\nTheme=breeze\n"}},
         "breeze"},
    };
    for (const Case& c : cases) {
        test::TemporaryFolder home;
        for (const auto& [file, text] : c.files) {
            home.write(std::filesystem::path(".config") / file, text);
        }
        // Cut short, so that a wrong name read from a huge line prints short.
        EXPECT_EQ(IconTheme::themeNameFromSettings({}, home.path()).substr(0, 80), c.theme)
            << c.name;
    }

    // $XDG_CONFIG_HOME moves the settings.
    test::TemporaryFolder home;
    home.write("elsewhere/gtk-3.0/settings.ini", "[Settings]\ngtk-icon-theme-name=Moved\n");
    EXPECT_EQ(IconTheme::themeNameFromSettings(
                  {{"XDG_CONFIG_HOME", (home.path() / "elsewhere").string()}}, home.path()),
              "Moved");
}

TEST(IconThemeFoldersTest, FollowTheBaseDirectoryRules) {
    const IconTheme::Folders folders = IconTheme::Folders::standard(
        {{"XDG_DATA_HOME", "/data/home"}, {"XDG_DATA_DIRS", "/opt/share:relative:/usr/share/"}},
        "/home/u");
    EXPECT_EQ(folders.icons,
              (std::vector<std::filesystem::path>{"/data/home/icons", "/home/u/.icons",
                                                  "/opt/share/icons", "/usr/share/icons"}));
    EXPECT_EQ(folders.pixmaps,
              (std::vector<std::filesystem::path>{"/opt/share/pixmaps", "/usr/share/pixmaps"}));
    const IconTheme::Folders defaults = IconTheme::Folders::standard({}, "/home/u");
    EXPECT_EQ(defaults.icons.front(), "/home/u/.local/share/icons");
    EXPECT_EQ(defaults.pixmaps.back(), "/usr/share/pixmaps");
}

}  // namespace
}  // namespace vorsett
