#include "windows/SettingsApplications.h"

#include <gtest/gtest.h>

#include "support/SessionWindows.h"
#include "support/TemporaryFolder.h"

namespace vorsett {
namespace settingsapplications_test {
namespace {

using Record = AppSettings::CollapsedApplication;

RunningApplication running(ProcessIdentifier pid, std::optional<std::string> bundle,
                           std::string name, ActivationPolicy policy = ActivationPolicy::regular) {
    RunningApplication application;
    application.processIdentifier = pid;
    application.bundleIdentifier = std::move(bundle);
    application.localizedName = std::move(name);
    application.activationPolicy = policy;
    return application;
}

std::vector<std::string> identifiers(const std::vector<Record>& records) {
    std::vector<std::string> result;
    for (const Record& record : records) {
        result.push_back(record.bundleIdentifier);
    }
    return result;
}

TEST(SettingsApplicationsTest, RawValuesAreExactAndCaseSensitive) {
    for (SettingsPane pane : allSettingsPanes) {
        EXPECT_EQ(settingsPaneFromRawValue(rawValue(pane)), pane);
    }
    EXPECT_EQ(settingsPaneFromRawValue("General"), std::nullopt);
    EXPECT_EQ(rawValue(SettingsPane::apps), "apps");
    EXPECT_EQ(discordServerIconStatusFromRawValue("discord_server_icons_checking"),
              DiscordServerIconStatus::checking);
    EXPECT_EQ(discordServerIconStatusFromRawValue("Available"), std::nullopt);
}

TEST(SettingsApplicationsTest, DiscordStatusLadder) {
    using A = DiscordServerIconAvailability;
    using S = DiscordServerIconStatus;
    struct Case {
        bool split, granted, atLaunch, pending;
        A availability;
        S expected;
    };
    const Case cases[] = {
        {false, true, true, false, A::available, S::splitDisabled},
        {true, false, true, false, A::available, S::needsScreenRecording},
        // Granted after launch: capture needs a fresh process.
        {true, true, false, false, A::available, S::needsRelaunch},
        {true, true, true, true, A::available, S::needsRelaunch},
        {true, true, true, false, A::checking, S::checking},
        {true, true, true, false, A::unavailable, S::unavailable},
        {true, true, true, false, A::available, S::available},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            discordServerIconStatus(c.split, c.granted, c.atLaunch, c.pending, c.availability),
            c.expected)
            << rawValue(c.expected);
    }
}

TEST(SettingsApplicationsTest, RunningApplicationsOfferedOncePerIdentifierByName) {
    const std::vector<RunningApplication> list{
        running(1, "org.example.editor", "Editor 10"),
        running(2, "org.example.editor2", "Editor 2"),
        running(3, "org.example.helper", "Helper", ActivationPolicy::accessory),
        running(4, std::nullopt, "Bare"),
        running(5, "app.quorvell.Vorsett", "Vorsett"),
        running(6, "org.example.editor", "Editor 10 (second)"),
    };
    auto offered = runningApplicationsForSettings(list, "app.quorvell.Vorsett");
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0].localizedName, "Editor 2");
    // The later process with the same identifier replaced the earlier one.
    EXPECT_EQ(offered[1].processIdentifier, 6);
    // Without an own identifier nothing is dropped for being this program.
    EXPECT_EQ(runningApplicationsForSettings(list, "").size(), 3u);
}

TEST(SettingsApplicationsTest, LaterSourcesWinAndTheListIsSortedByName) {
    auto merged = mergeApplicationSources({
        {{"a.one", "Zeta", std::nullopt}},
        {{"a.two", "Beta", "/usr/bin/two"}, {"a.one", "Alpha", std::nullopt}},
        {{"a.two", "Gamma", std::nullopt}},
    });
    EXPECT_EQ(merged, (std::vector<Record>{{"a.one", "Alpha", std::nullopt},
                                           {"a.two", "Gamma", std::nullopt}}));
}

TEST(SettingsApplicationsTest, CustomizedMeansAwayFromTheDefaultLevel) {
    AppSettings settings(UserDefaults::makeVolatile());
    // A file manager's default is separate windows, most others' nested tabs.
    settings.setEligibleWindowTabPresentation(EligibleWindowTabPresentation::nested,
                                              "com.apple.finder");
    settings.setEligibleWindowTabPresentation(EligibleWindowTabPresentation::nested,
                                              "com.apple.Safari");
    settings.setApplicationGrouped({"org.example.grouped", "Grouped", std::nullopt}, true);
    const auto recordOf = [](const std::string& identifier) {
        return Record{identifier, identifier, std::nullopt};
    };
    EXPECT_EQ(identifiers(customizedApplications(settings, recordOf)),
              (std::vector<std::string>{"com.apple.finder", "org.example.grouped"}));

    settings.setApplicationGrouped({"org.example.grouped", "Grouped", std::nullopt}, false);
    EXPECT_EQ(identifiers(customizedApplications(settings, recordOf)),
              (std::vector<std::string>{"com.apple.finder"}));
}

TEST(SettingsApplicationsTest, LevelsOfferedAndStored) {
    AppSettings settings(UserDefaults::makeVolatile());
    const Record editor{"org.example.editor", "Editor", std::nullopt};
    using L = ApplicationLevel;
    EXPECT_EQ(applicationLevelsOffered(editor.bundleIdentifier, L::windows, false),
              (std::vector<L>{L::application, L::windows}));
    EXPECT_EQ(applicationLevelsOffered("com.apple.finder", L::tabs, false),
              (std::vector<L>{L::application, L::windows, L::tabs}));
    // An application without tab rules of its own whose tabs the overlay lists.
    EXPECT_EQ(applicationLevelsOffered(editor.bundleIdentifier, L::windows, true),
              (std::vector<L>{L::application, L::windows, L::tabs}));

    for (L level : {L::application, L::tabs, L::windows}) {
        applyApplicationLevel(settings, editor, level);
        EXPECT_EQ(currentApplicationLevel(settings, editor.bundleIdentifier), level);
    }
    // Back at the default level the application is no longer customised.
    EXPECT_TRUE(customizedApplications(settings, [](const std::string& id) {
                    return Record{id, id, std::nullopt};
                }).empty());
}

// Whether the overlay lists an application's tabs is read from the
// inventory's records as the overlay counts them: tabs read from the
// accessibility bus under their window or as rows of their own, never a plain
// window, nor another application's tabs.
TEST(SettingsApplicationsTest, TheOverlayListsTheTabsOfAnApplicationWhoseWindowsHoldTabs) {
    test::SessionEnvironment environment;
    const std::string editor = "org.xfce.mousepad";
    const std::string terminal = "xterm";
    const WindowModel host = test::window(10, 100, "notes.txt - Mousepad", "Mousepad", editor);
    // Tabs as rows: each tab a target of its own inside the one window.
    auto asRow = [](WindowModel tab) {
        tab.destinationKind = WindowDestinationKind::windowLevelDestination;
        tab.parentIdentity.reset();
        return tab;
    };
    const WindowModel shell = test::window(20, 200, "shell", "XTerm", terminal);
    const WindowModel otherShell = test::window(20, 201, "log", "XTerm", terminal);
    const WindowModel plainEditor = test::window(11, 110, "todo.txt", "Mousepad", editor);
    struct Case {
        const char* name;
        std::vector<WindowModel> windows;
        std::string application;
        bool listsTabs;
        EligibleWindowTabPresentation presentation = EligibleWindowTabPresentation::nested;
    };
    const std::vector<Case> cases = {
        {"tabs under their window",
         {host, test::nestedTab(host, 1, "notes.txt", 0, true), test::nestedTab(host, 2, "a.c", 1),
          shell},
         editor,
         true},
        {"tabs as rows",
         {asRow(test::nestedTab(host, 1, "notes.txt", 0, true)),
          asRow(test::nestedTab(host, 2, "a.c", 1)), shell},
         editor,
         true,
         EligibleWindowTabPresentation::separate},
        {"plain windows only", {plainEditor, shell, otherShell}, editor, false},
        {"another application's tabs",
         {host, test::nestedTab(host, 1, "notes.txt", 0, true), test::nestedTab(host, 2, "a.c", 1),
          shell, otherShell},
         terminal,
         false},
        {"no window of the application", {shell}, editor, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto presentation = [&c](const std::string&) { return c.presentation; };
        EXPECT_EQ(overlayListsTabsOf(makeWindowRecords(c.windows), c.application, presentation),
                  c.listsTabs);
    }
}

// Discord is found under its identifier, Slack not at all, IntelliJ under
// its second one: each found identifier gives a record named after its row.
TEST(SettingsApplicationsTest, InstalledSupportedApplicationsAndTheirIntegrationRows) {
    const ApplicationLocator locate = [](const std::string& identifier) {
        if (identifier == "com.hnc.Discord") {
            return std::optional<std::string>("/usr/share/applications/discord.desktop");
        }
        if (identifier == "com.jetbrains.intellij.ce") {
            return std::optional<std::string>("/opt/idea.desktop");
        }
        return std::optional<std::string>();
    };
    const std::vector<Record> found = installedSupportedApplications(locate);
    EXPECT_EQ(identifiers(found),
              (std::vector<std::string>{"com.hnc.Discord", "com.jetbrains.intellij.ce"}));
    EXPECT_EQ(found[1].name, "IntelliJ IDEA");
    EXPECT_TRUE(installedSupportedApplications(nullptr).empty());

    const Record discord{"com.hnc.Discord", "Discord", std::nullopt};
    std::optional<InstalledAppSupport> support = integrationSupport(discord, locate);
    ASSERT_TRUE(support.has_value());
    EXPECT_EQ(support->application.options,
              (std::vector<AppSupport::Option>{AppSupport::Option::splitByServer,
                                               AppSupport::Option::showServerIcons}));
    // Not installed, or installed without options: no integration section.
    EXPECT_FALSE(integrationSupport({"com.tinyspeck.slackmacgap", "Slack", std::nullopt}, locate));
    EXPECT_FALSE(integrationSupport({"com.jetbrains.intellij.ce", "IDEA", std::nullopt}, locate));
    // Nothing on Linux publishes browser profiles as the profile options
    // need them: an installed Safari offers no switch at all.
    const ApplicationLocator everything = [](const std::string&) {
        return std::optional<std::string>("/usr/share/applications/any.desktop");
    };
    EXPECT_FALSE(integrationSupport({"com.apple.Safari", "Safari", std::nullopt}, everything));
    EXPECT_TRUE(
        integrationSupport({"com.tinyspeck.slackmacgap", "Slack", std::nullopt}, everything));

    EXPECT_EQ(integrationSectionTitleKey("com.tinyspeck.slackmacgap"),
              "settings_workspace_support");
    EXPECT_EQ(integrationSectionTitleKey("com.hnc.Discord"), "settings_server_support");
    EXPECT_EQ(integrationSectionTitleKey("com.apple.Safari"), "settings_profile_support");
    EXPECT_EQ(integrationOptionSwitch(AppSupport::Option::showWorkspaceIcons).settingKey,
              AppSettings::Key::showsSlackWorkspaceIcons);
}

TEST(SettingsApplicationsTest, TheIdentifierShownIsTheOneTheUserKnowsOnThisSystem) {
    const std::string slack = "com.tinyspeck.slackmacgap";
    const struct {
        Record application;
        std::string shown;
    } cases[] = {
        // A chat application shows as the entry it was found by, whichever
        // package installed it.
        {{slack, "Slack", "/var/lib/flatpak/exports/share/applications/com.slack.Slack.desktop"},
         "com.slack.Slack"},
        {{slack, "Slack", "/usr/share/applications/slack.desktop"}, "slack"},
        {{"com.hnc.Discord", "Discord", "/usr/share/applications/discord.desktop"}, "discord"},
        {{"com.jetbrains.intellij.ce", "IntelliJ IDEA",
          "/home/user/.local/share/applications/jetbrains-idea-ce.desktop"},
         "jetbrains-idea-ce"},
        // Without an entry the identifier it is kept under is all there is.
        {{slack, "Slack", std::nullopt}, slack},
        {{slack, "Slack", "/opt/slack/slack"}, slack},
        // Any other application is kept under its entry's identifier already,
        // which names an entry in a subfolder by the folder too.
        {{"kde-calligra", "Calligra", "/usr/share/applications/kde/calligra.desktop"},
         "kde-calligra"},
        {{"org.example.Files", "Files", "/Applications/Files.app"}, "org.example.Files"},
    };
    for (const auto& [application, shown] : cases) {
        EXPECT_EQ(shownApplicationIdentifier(application), shown)
            << application.path.value_or("no path");
    }
}

TEST(SettingsApplicationsTest, AChosenFileIsAnApplicationOnlyAsItsDesktopEntry) {
    test::TemporaryFolder folder;
    const auto entry = [&](const std::string& file, const std::string& text) {
        return folder.write(file, text);
    };
    const std::string application = "[Desktop Entry]\nType=Application\nName=Editor\nExec=ed\n";
    std::optional<Record> editor =
        chosenApplicationRecord(entry("org.example.Editor.desktop", application), "C");
    ASSERT_TRUE(editor.has_value());
    EXPECT_EQ(editor->bundleIdentifier, "org.example.Editor");
    EXPECT_EQ(editor->name, "Editor");
    EXPECT_EQ(editor->path, (folder.path() / "org.example.Editor.desktop").string());
    // The integrations know Discord by their own identifier.
    EXPECT_EQ(chosenApplicationRecord(entry("discord.desktop", application), "C")->bundleIdentifier,
              "com.hnc.Discord");

    EXPECT_FALSE(chosenApplicationRecord(
        entry("link.desktop", "[Desktop Entry]\nType=Link\nName=Site\n"), "C"));
    EXPECT_FALSE(chosenApplicationRecord(entry("editor.txt", application), "C"));
    EXPECT_FALSE(chosenApplicationRecord(entry("broken.desktop", "Name=Editor\n"), "C"));
    EXPECT_FALSE(chosenApplicationRecord(folder.path() / "missing.desktop", "C"));
}

}  // namespace
}  // namespace settingsapplications_test
}  // namespace vorsett
