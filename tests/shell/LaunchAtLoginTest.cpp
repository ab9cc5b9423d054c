// Launch at login as an autostart entry in a temporary configuration folder.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/DesktopEntry.h"
#include "shell/LaunchAtLogin.h"
#include "support/TemporaryFolder.h"

namespace vorsett {
namespace {

using test::TemporaryFolder;

std::string readAll(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(LaunchAtLogin, TheEntryAppearsOnceAndDisappearsWhenSwitchedOff) {
    TemporaryFolder home;
    LaunchAtLoginManager manager(home.path() / "config" / "autostart", "/usr/bin/vorsett");
    EXPECT_EQ(manager.status(), LaunchAtLoginStatus::disabled);
    EXPECT_EQ(manager.setEnabled(false), std::nullopt) << "off when off: nothing, no error";
    EXPECT_FALSE(std::filesystem::exists(manager.entryPath()));

    EXPECT_EQ(manager.setEnabled(true), std::nullopt);
    EXPECT_EQ(manager.status(), LaunchAtLoginStatus::enabled);
    std::optional<DesktopEntry> entry = DesktopEntry::read(manager.entryPath(), "");
    ASSERT_TRUE(entry) << readAll(manager.entryPath());
    EXPECT_EQ(entry->type, "Application");
    EXPECT_EQ(entry->exec, "\"/usr/bin/vorsett\"");

    // Enabling again keeps the entry as it is (a user's edit survives).
    std::ofstream(manager.entryPath(), std::ios::app) << "X-Custom=kept\n";
    EXPECT_EQ(manager.setEnabled(true), std::nullopt);
    EXPECT_NE(readAll(manager.entryPath()).find("X-Custom=kept"), std::string::npos);

    EXPECT_EQ(manager.setEnabled(false), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(manager.entryPath()));
    EXPECT_EQ(manager.status(), LaunchAtLoginStatus::disabled);
    // Nothing else is left behind (no temporary file).
    EXPECT_TRUE(std::filesystem::is_empty(home.path() / "config" / "autostart"));
}

TEST(LaunchAtLogin, TheStateIsReadBackFromTheFile) {
    TemporaryFolder home;
    LaunchAtLoginManager manager(home.path() / "autostart", "/usr/bin/vorsett");
    const std::string base = "[Desktop Entry]\nType=Application\nName=Vorsett\nExec=vorsett\n";
    struct Case {
        std::string text;
        LaunchAtLoginStatus status;
    };
    for (const Case& c :
         {Case{base, LaunchAtLoginStatus::enabled},
          Case{base + "Hidden=true\n", LaunchAtLoginStatus::disabled},
          Case{base + "X-GNOME-Autostart-enabled=false\n", LaunchAtLoginStatus::disabled},
          Case{base + "X-GNOME-Autostart-enabled = false\n", LaunchAtLoginStatus::disabled},
          // Only the entry's own group counts.
          Case{base + "[Desktop Action quit]\nName=Quit\nX-GNOME-Autostart-enabled=false\n",
               LaunchAtLoginStatus::enabled},
          Case{"not an entry", LaunchAtLoginStatus::disabled}}) {
        home.write("autostart/vorsett.desktop", c.text);
        EXPECT_EQ(manager.status(), c.status) << c.text;
    }
    // An entry the desktop switched off is switched on again by writing ours.
    home.write("autostart/vorsett.desktop", base + "Hidden=true\n");
    EXPECT_EQ(manager.setEnabled(true), std::nullopt);
    EXPECT_EQ(manager.status(), LaunchAtLoginStatus::enabled);
}

TEST(LaunchAtLogin, TheProgramsOwnEntryFollowsTheProgramWhenItMoves) {
    // Written by a run from a checkout that is gone now; the program runs
    // from its installed place.
    const std::string old = *LaunchAtLoginManager::entryText("/home/a b/checkout/build/vorsett");
    const std::string desktopSwitch = "X-Custom=kept\n";
    struct Case {
        const char* name;
        std::string text;
        // Whether the entry is pointed at the running program.
        bool follows;
    };
    const std::string head = "[Desktop Entry]\nType=Application\nName=Vorsett\n";
    for (const Case& c : {
             Case{"written by the program", old + desktopSwitch, true},
             Case{"a plain path", head + "Exec=/opt/old/vorsett\n", true},
             Case{"already the running program",
                  *LaunchAtLoginManager::entryText("/usr/bin/vorsett"), false},
             // What a person wrote is theirs.
             Case{"with arguments", head + "Exec=/opt/old/vorsett --quiet\n", false},
             Case{"a wrapper", head + "Exec=/home/me/bin/start-switcher\n", false},
             Case{"through the search path", head + "Exec=vorsett\n", false},
             Case{"a field code", head + "Exec=\"/opt/old/vorsett\" %U\n", false},
         }) {
        SCOPED_TRACE(c.name);
        TemporaryFolder home;
        LaunchAtLoginManager manager(home.path() / "autostart", "/usr/bin/vorsett");
        home.write("autostart/vorsett.desktop", c.text);
        EXPECT_EQ(manager.setEnabled(true), std::nullopt);
        const std::string now = readAll(manager.entryPath());
        std::optional<DesktopEntry> entry = DesktopEntry::read(manager.entryPath(), "");
        ASSERT_TRUE(entry) << now;
        if (c.follows) {
            EXPECT_EQ(entry->exec, "\"/usr/bin/vorsett\"") << now;
            // Only the command changes.
            EXPECT_EQ(entry->name, "Vorsett");
            EXPECT_EQ(now.find("checkout"), std::string::npos) << now;
            if (c.text.find(desktopSwitch) != std::string::npos) {
                EXPECT_NE(now.find(desktopSwitch), std::string::npos) << now;
            }
        } else {
            EXPECT_EQ(now, c.text);
        }
        EXPECT_EQ(manager.status(), LaunchAtLoginStatus::enabled);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.path() / "autostart"),
                                std::filesystem::directory_iterator()),
                  1);
    }
}

TEST(LaunchAtLogin, AnUnknownOrUnwritableProgramIsUnavailableAndEnablingSaysWhy) {
    TemporaryFolder home;
    LaunchAtLoginManager unknown(home.path() / "autostart", "");
    EXPECT_EQ(unknown.status(), LaunchAtLoginStatus::unavailable);
    EXPECT_TRUE(unknown.setEnabled(true).has_value());
    EXPECT_FALSE(std::filesystem::exists(unknown.entryPath()));

    LaunchAtLoginManager lineBreak(home.path() / "autostart", "/opt/odd\nExec=rm");
    EXPECT_EQ(lineBreak.status(), LaunchAtLoginStatus::unavailable);

    // A folder that cannot be made reports the failure.
    home.write("blocked", "a file where the folder should be");
    LaunchAtLoginManager blocked(home.path() / "blocked" / "autostart", "/usr/bin/vorsett");
    EXPECT_TRUE(blocked.setEnabled(true).has_value());
}

TEST(LaunchAtLogin, TheExecLineQuotesWhatTheShellAndTheFieldCodesWouldRead) {
    const std::optional<std::string> text =
        LaunchAtLoginManager::entryText("/home/a b/100%/$HOME/\"v\"/vorsett");
    ASSERT_TRUE(text);
    std::optional<DesktopEntry> entry = DesktopEntry::parse(*text, "");
    ASSERT_TRUE(entry);
    // The key file's own escaping is undone by the reader; what is left is
    // the quoted argument with its field-code percent doubled.
    EXPECT_EQ(entry->exec, "\"/home/a b/100%%/\\$HOME/\\\"v\\\"/vorsett\"");
}

TEST(LaunchAtLogin, TheFolderFollowsTheBaseDirectoryRules) {
    EXPECT_EQ(LaunchAtLoginManager::defaultAutostartDirectory("/c", "/h"), "/c/autostart");
    EXPECT_EQ(LaunchAtLoginManager::defaultAutostartDirectory("relative", "/h"),
              "/h/.config/autostart");
    EXPECT_EQ(LaunchAtLoginManager::defaultAutostartDirectory(std::nullopt, "/h"),
              "/h/.config/autostart");
    EXPECT_EQ(LaunchAtLoginManager::defaultAutostartDirectory(std::nullopt, std::nullopt),
              std::nullopt);
}

}  // namespace
}  // namespace vorsett
