// The application delegate over fakes: what a launch starts and in which
// order, which window it opens, what termination stops, and the menus.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/Strings.h"
#include "shell/LaunchAtLogin.h"
#include "shell/ShellFakes.h"

namespace vorsett {
namespace {

using test::ShellWorld;
namespace fs = std::filesystem;
using Outcome = AppController::LaunchOutcome;

bool contains(const std::vector<std::string>& events, const std::string& event) {
    return std::find(events.begin(), events.end(), event) != events.end();
}

TEST(AppControllerLaunch, ANormalStartStartsTheServicesInOrder) {
    ShellWorld world;
    world.setFlag(AppSettings::Key::completedWelcome, true);
    world.setFlag(AppSettings::Key::showMenuBarIcon, true);
    world.make();
    EXPECT_TRUE(world.log.events().empty()) << "construction starts nothing";

    EXPECT_EQ(world.controller->finishLaunching(), Outcome::resident);
    EXPECT_EQ(world.log.events(), (std::vector<std::string>{
                                      "host.mainMenu",
                                      "host.showStatusItem",
                                      "tracker.start",
                                      "catalog.preload",
                                      "interceptor.create(restores hot keys)",
                                      "sentinel.orderIn",
                                      "launchAtLogin.set on",
                                      "interceptor.start",
                                  }));
    EXPECT_TRUE(world.controller->permissionMonitor().isMonitoring());
    EXPECT_TRUE(world.controller->softwareUpdater().hasStarted());
}

std::string fileText(const std::filesystem::path& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(AppControllerLaunch, ALoginItemSwitchedOffOrBackOnInTheDesktopsSettingsStaysSo) {
    const std::string entry =
        "[Desktop Entry]\nType=Application\nName=Vorsett\nExec=\"/usr/bin/vorsett\"\n";
    struct Case {
        std::string switchedOff;
        std::string switchedBackOn;
    };
    for (const Case& c : {Case{entry + "Hidden=true\n", entry + "Hidden=false\n"},
                          Case{entry + "X-GNOME-Autostart-enabled = false\n",
                               entry + "X-GNOME-Autostart-enabled=true\n"}}) {
        const std::string& switchedOff = c.switchedOff;
        ShellWorld world;
        world.setFlag(AppSettings::Key::completedWelcome, true);
        world.setFlag(AppSettings::Key::launchAtLogin, true);
        world.dataFolder.write("autostart/vorsett.desktop", switchedOff);
        auto manager = std::make_shared<LaunchAtLoginManager>(world.dataFolder.path() / "autostart",
                                                              "/usr/bin/vorsett");
        world.launchAtLoginManager = manager;
        world.make();
        for (int launch = 0; launch < 2; ++launch) {
            world.controller->finishLaunching();
            EXPECT_EQ(fileText(world.dataFolder.path() / "autostart" / "vorsett.desktop"),
                      switchedOff)
                << "launch " << launch << " rewrote the entry";
        }
        EXPECT_FALSE(world.defaults->boolForKey(AppSettings::Key::launchAtLogin))
            << "the settings show the user's choice";
        EXPECT_EQ(manager->status(), LaunchAtLoginStatus::disabled);

        // Turned back on there, as the desktop's startup settings do it: the
        // entry stays, and so does the user's new choice.
        world.dataFolder.write("autostart/vorsett.desktop", c.switchedBackOn);
        world.controller->finishLaunching();
        EXPECT_EQ(fileText(world.dataFolder.path() / "autostart" / "vorsett.desktop"),
                  c.switchedBackOn);
        EXPECT_TRUE(world.defaults->boolForKey(AppSettings::Key::launchAtLogin));
        EXPECT_EQ(manager->status(), LaunchAtLoginStatus::enabled);
    }

    // Without an entry the stored choice is applied as before.
    ShellWorld world;
    world.setFlag(AppSettings::Key::completedWelcome, true);
    world.setFlag(AppSettings::Key::launchAtLogin, true);
    auto manager = std::make_shared<LaunchAtLoginManager>(world.dataFolder.path() / "autostart",
                                                          "/usr/bin/vorsett");
    world.launchAtLoginManager = manager;
    world.make();
    world.controller->finishLaunching();
    EXPECT_EQ(manager->status(), LaunchAtLoginStatus::enabled);
    EXPECT_TRUE(world.defaults->boolForKey(AppSettings::Key::launchAtLogin));
}

TEST(AppControllerLaunch, AnApplicationThatCouldNotBeOpenedIsToldInAWarning) {
    ShellWorld world;
    world.make();
    world.controller->applicationOpenDidFail("Mousepad", "Failed to execute child process");
    const std::string warning = "host.warning " +
                                localizedFormat("application_open_error_title", "Mousepad") +
                                " / " + localizedString("application_open_error_dismiss");
    EXPECT_EQ(world.log.events(), (std::vector<std::string>{warning}));
}

struct LaunchCase {
    const char* name;
    std::vector<std::string> arguments;
    bool testHost = false;
    bool completedWelcome = true;
    bool accessibility = true;
    bool welcomeRelaunchPending = false;
    bool settingsRelaunchPending = false;
    Outcome outcome = Outcome::resident;
    // The mode started, or the window shown ("" for none).
    std::string expected;
};

TEST(AppControllerLaunch, TheLaunchChoosesItsModeOrItsFirstWindow) {
    const std::vector<LaunchCase> cases = {
        {"test host",
         {"vorsett", "--mockup", "s.json"},
         true,
         true,
         true,
         false,
         false,
         Outcome::testHost,
         ""},
        {"benchmark beats mockup",
         {"vorsett", "--mockup", "s.json", "--benchmark"},
         false,
         true,
         true,
         false,
         false,
         Outcome::mode,
         "mode.run benchmark"},
        {"mockup",
         {"vorsett", "--mockup", "s.json"},
         false,
         true,
         true,
         false,
         false,
         Outcome::mode,
         "mode.run mockup"},
        {"diagnostics",
         {"vorsett", "--diagnostics"},
         false,
         true,
         true,
         false,
         false,
         Outcome::mode,
         "mode.run diagnostics"},
        {"set up: no window", {"vorsett"}, false, true, true, false, false, Outcome::resident, ""},
        {"first run",
         {"vorsett"},
         false,
         false,
         true,
         false,
         false,
         Outcome::resident,
         "window.welcome"},
        {"accessibility missing",
         {"vorsett"},
         false,
         true,
         false,
         false,
         false,
         Outcome::resident,
         "window.welcome"},
        {"relaunch into settings",
         {"vorsett"},
         false,
         true,
         true,
         false,
         true,
         Outcome::resident,
         "window.settings"},
        {"relaunch into settings before the welcome is done",
         {"vorsett"},
         false,
         false,
         true,
         false,
         true,
         Outcome::resident,
         "window.welcome"},
        {"relaunch into the welcome",
         {"vorsett"},
         false,
         true,
         true,
         true,
         false,
         Outcome::resident,
         "window.welcome"},
        {"both relaunch notes",
         {"vorsett"},
         false,
         true,
         true,
         true,
         true,
         Outcome::resident,
         "window.welcome"},
    };
    for (const LaunchCase& c : cases) {
        SCOPED_TRACE(c.name);
        ShellWorld world;
        world.setFlag(AppSettings::Key::completedWelcome, c.completedWelcome);
        world.setFlag(AppSettings::Key::welcomeRelaunchPending, c.welcomeRelaunchPending);
        world.setFlag(AppSettings::Key::settingsRelaunchPending, c.settingsRelaunchPending);
        world.permissions->accessibility = c.accessibility;
        world.make(c.arguments, c.testHost);
        EXPECT_EQ(world.controller->finishLaunching(), c.outcome);
        const std::vector<std::string> events = world.log.events();

        std::vector<std::string> shown;
        std::copy_if(events.begin(), events.end(), std::back_inserter(shown),
                     [](const std::string& e) {
                         return e.rfind("window.", 0) == 0 || e.rfind("mode.", 0) == 0;
                     });
        EXPECT_EQ(shown, c.expected.empty() ? std::vector<std::string>{}
                                            : std::vector<std::string>{c.expected});
        if (c.outcome != Outcome::resident) {
            // A mode or a test host starts nothing of the resident program.
            EXPECT_FALSE(contains(events, "tracker.start"));
            EXPECT_FALSE(contains(events, "host.mainMenu"));
            EXPECT_EQ(world.switcher->existingInterceptor(), nullptr);
            EXPECT_FALSE(world.controller->permissionMonitor().isMonitoring());
        } else {
            EXPECT_FALSE(world.defaults->boolForKey(AppSettings::Key::welcomeRelaunchPending));
            EXPECT_FALSE(world.defaults->boolForKey(AppSettings::Key::settingsRelaunchPending));
            EXPECT_EQ(world.capture.contains(
                          "Accessibility permission is missing; shortcut interception remains "
                          "disabled"),
                      !c.accessibility);
            // Launch at login follows the stored choice only once the welcome is done.
            EXPECT_EQ(contains(events, "launchAtLogin.set on"), c.completedWelcome);
        }
    }
}

TEST(AppControllerLaunch, AModeEndsTheProgramWhenItCompletes) {
    ShellWorld world;
    world.make({"vorsett", "--mockup", "scene.json"});
    world.controller->finishLaunching();
    ASSERT_TRUE(world.modes->pending);
    EXPECT_FALSE(contains(world.log.events(), "host.terminate"));
    world.modes->pending();
    EXPECT_TRUE(contains(world.log.events(), "host.terminate"));
}

TEST(AppControllerLaunch, AFailingLaunchAtLoginIsLoggedAndTheLaunchGoesOn) {
    ShellWorld world;
    world.setFlag(AppSettings::Key::completedWelcome, true);
    world.launchAtLogin->failure = "read-only file system";
    world.make();
    EXPECT_EQ(world.controller->finishLaunching(), Outcome::resident);
    EXPECT_TRUE(world.capture.contains("Launch at login could not update: read-only file system"));
    EXPECT_TRUE(contains(world.log.events(), "interceptor.start"));
}

TEST(AppControllerTermination, StopsInterceptionThenTheInventoryThenThePoll) {
    ShellWorld world;
    world.setFlag(AppSettings::Key::completedWelcome, true);
    world.make();
    world.controller->finishLaunching();
    const std::size_t before = world.log.size();
    world.controller->prepareForTermination();
    EXPECT_EQ(world.eventsSince(before),
              (std::vector<std::string>{"interceptor.stop", "tracker.stop"}));
    EXPECT_FALSE(world.controller->permissionMonitor().isMonitoring());
    // No tick runs once the poll is stopped.
    const int refreshes = world.switcher->interception->secureInputRefreshes;
    world.runtime->advance(5);
    EXPECT_EQ(world.switcher->interception->secureInputRefreshes, refreshes);
}

TEST(AppControllerTermination, CompletedSwitchesReachTheStatisticsFileBeforeTheProcessEnds) {
    ShellWorld world;
    world.setFlag(AppSettings::Key::completedWelcome, true);
    world.make();
    world.controller->finishLaunching();
    world.controller->switchDidActivate({"org.example.editor", true, false});
    world.controller->switchDidActivate({"org.example.editor", false, true});
    // The writes sit on the statistics queue until termination waits for them.
    EXPECT_FALSE(std::filesystem::exists(world.statisticsFile));
    world.controller->prepareForTermination();

    SwitchStatisticsStore reread(world.statisticsFile);
    const SwitchStatistics statistics = reread.statistics();
    EXPECT_EQ(statistics.total, 2);
    EXPECT_EQ(statistics.beyondCommandTab, 1);
    EXPECT_EQ(statistics.fromSearch, 1);
    EXPECT_EQ(statistics.countsByBundleIdentifier.at("org.example.editor"), 2);
    EXPECT_EQ(world.controller->statisticsStore()->statistics().total, 2);
}

// A queue that tells, each time someone waits for it, whether the
// statistics file was written by then.
class WaitWatchingQueue final : public SerialQueue {
  public:
    WaitWatchingQueue(std::shared_ptr<SerialQueue> inner, std::function<void()> onWait)
        : inner_(std::move(inner)), onWait_(std::move(onWait)) {}
    const std::string& label() const override { return inner_->label(); }
    QualityOfService qualityOfService() const override { return inner_->qualityOfService(); }
    void async(std::shared_ptr<WorkItem> item) override { inner_->async(std::move(item)); }
    void asyncAfter(double seconds, std::shared_ptr<WorkItem> item) override {
        inner_->asyncAfter(seconds, std::move(item));
    }
    void sync(std::function<void()> work) override {
        onWait_();
        inner_->sync(std::move(work));
    }
    bool isCurrent() const override { return inner_->isCurrent(); }

  private:
    std::shared_ptr<SerialQueue> inner_;
    std::function<void()> onWait_;
};

TEST(AppControllerTermination, CrashReportsAreWaitedForBeforeTheStatistics) {
    ShellWorld world;
    world.setFlag(AppSettings::Key::completedWelcome, true);
    std::vector<bool> statisticsWrittenAtCrashWait;
    world.crashDiagnostics = CrashDiagnostics::make(
        world.dataFolder.path() / "Diagnostics", nullptr,
        std::make_shared<WaitWatchingQueue>(
            world.runtime->makeQueue("crash-diagnostics", QualityOfService::utility),
            [&] { statisticsWrittenAtCrashWait.push_back(fs::exists(world.statisticsFile)); }));
    world.make();
    world.controller->finishLaunching();
    world.controller->switchDidActivate({"org.example.editor", true, false});
    world.controller->prepareForTermination();
    ASSERT_FALSE(statisticsWrittenAtCrashWait.empty());
    EXPECT_FALSE(statisticsWrittenAtCrashWait.front()) << "the statistics were waited for first";
    EXPECT_TRUE(fs::exists(world.statisticsFile));
}

TEST(AppControllerTermination, AModeCreatesNoInterceptorSoTheResidentsHotKeysStaySuspended) {
    ShellWorld world;
    world.make({"vorsett", "--benchmark"});
    world.controller->finishLaunching();
    world.controller->prepareForTermination();
    // Creating the interceptor would enable the system hot keys again and
    // delete the record of the resident instance running beside the mode.
    EXPECT_EQ(world.switcher->existingInterceptor(), nullptr);
    EXPECT_FALSE(contains(world.log.events(), "interceptor.create(restores hot keys)"));
    EXPECT_FALSE(contains(world.log.events(), "tracker.stop"));
}

TEST(AppControllerReopen, ShowsExactlyOneOfTheTwoWindows) {
    struct Case {
        bool completedWelcome;
        bool accessibility;
        const char* window;
    };
    for (const Case& c : {Case{true, true, "window.settings"}, Case{false, true, "window.welcome"},
                          Case{true, false, "window.welcome"}}) {
        ShellWorld world;
        world.setFlag(AppSettings::Key::completedWelcome, c.completedWelcome);
        world.permissions->accessibility = c.accessibility;
        world.make();
        world.controller->reopen();
        EXPECT_EQ(world.log.events(), std::vector<std::string>{c.window});
    }
}

// A later start's requests on the instance's channel.
TEST(AppControllerReopen, AnswersTheRequestsOfLaterStarts) {
    ShellWorld world;
    world.setFlag(AppSettings::Key::completedWelcome, true);
    world.make();
    // Before the launch there is no interceptor, and asking creates none.
    EXPECT_EQ(world.controller->answerInstanceRequest("event-tap"), "off");
    EXPECT_EQ(world.switcher->existingInterceptor(), nullptr);
    world.controller->finishLaunching();
    EXPECT_EQ(world.controller->answerInstanceRequest("event-tap"), "on");

    const std::size_t before = world.log.size();
    EXPECT_EQ(world.controller->answerInstanceRequest("reopen"), "ok");
    EXPECT_EQ(world.eventsSince(before), std::vector<std::string>{"window.settings"});
    EXPECT_EQ(world.controller->answerInstanceRequest("quit"), "unknown");
    EXPECT_EQ(world.controller->answerInstanceRequest(""), "unknown");
    EXPECT_EQ(world.eventsSince(before), std::vector<std::string>{"window.settings"});
}

// ---- Menus ------------------------------------------------------------------------------

// The action of the status menu's item titled by `key`.
const MenuItemDescription& itemTitled(const std::vector<MenuItemDescription>& menu,
                                      std::string_view key) {
    const std::string title = localizedString(key);
    auto found = std::find_if(menu.begin(), menu.end(), [&](const MenuItemDescription& item) {
        return !item.isSeparator && item.title == title;
    });
    EXPECT_NE(found, menu.end()) << key;
    return *found;
}

TEST(AppControllerMenus, EachStatusMenuActionReachesItsWindowOrService) {
    struct Case {
        const char* key;
        std::vector<std::string> events;
    };
    const std::vector<Case> cases = {
        {"menu_welcome", {"window.welcome"}},
        {"menu_settings", {"window.settings"}},
        {"menu_insights", {"window.insights"}},
        {"menu_about", {"host.activate", "host.about"}},
        {"menu_check_for_updates",
         {"host.activate", "host.message " + localizedString("update_check_title")}},
        {"menu_whats_new", {"host.open https://vorsett.quorvell.app/changelog/"}},
        {"menu_help", {"host.open https://vorsett.quorvell.app/help/"}},
        {"menu_quit", {"host.terminate"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ShellWorld world;
        world.make();
        const std::vector<MenuItemDescription> menu = world.controller->makeStatusMenu();
        const MenuItemDescription& item = itemTitled(menu, c.key);
        ASSERT_TRUE(item.action);
        EXPECT_TRUE(item.isEnabled);
        item.action();
        EXPECT_EQ(world.log.events(), c.events);
    }
}

// Where no browser starts, What's New and Help say so, with the address to
// open by hand, rather than seem to do nothing.
TEST(AppControllerMenus, APageThatNoBrowserOpensIsSaid) {
    for (const auto& [key, address] : std::vector<std::pair<const char*, std::string>>{
             {"menu_whats_new", "https://vorsett.quorvell.app/changelog/"},
             {"menu_help", "https://vorsett.quorvell.app/help/"}}) {
        SCOPED_TRACE(key);
        ShellWorld world;
        world.make();
        world.host->opensAddresses = false;
        itemTitled(world.controller->makeStatusMenu(), key).action();
        EXPECT_EQ(world.log.events(),
                  (std::vector<std::string>{
                      "host.open " + address, "host.activate",
                      "host.warning " + localizedString("address_open_error_title") + " / " +
                          localizedString("crash_report_dismiss")}));
    }
}

TEST(AppControllerMenus, TheCrashReportItemIsDisabledWithoutReportsAndActionsOutliveNothing) {
    ShellWorld world;
    world.make();
    std::vector<MenuItemDescription> menu = world.controller->makeStatusMenu();
    EXPECT_FALSE(itemTitled(menu, "menu_send_crash_report").isEnabled);
    for (const MenuItemDescription& item : menu) {
        if (!item.isSeparator && item.title != localizedString("menu_send_crash_report")) {
            EXPECT_TRUE(item.isEnabled) << item.title;
        }
    }
    // With the controller gone the overlay's copy of the menu does nothing.
    world.controller.reset();
    itemTitled(menu, "menu_settings").action();
    EXPECT_TRUE(world.log.events().empty());
}

// A mail program that takes every mail at once.
class ImmediateMailComposer final : public MailComposer {
  public:
    std::vector<ComposedMail> mails;
    bool canCompose(const ComposedMail&) override { return true; }
    void compose(const ComposedMail& mail, std::function<void(MailComposeOutcome)> done) override {
        mails.push_back(mail);
        runtime().mainQueue()->async([done] { done(MailComposeOutcome::handedOver); });
    }
};

TEST(AppControllerCrashReports, AReportOfAnEarlierRunEnablesTheItemWhichMailsIt) {
    ShellWorld world;
    test::TemporaryFolder reports;
    auto composer = std::make_shared<ImmediateMailComposer>();
    world.crashDiagnostics =
        CrashDiagnostics::make(reports.path() / "Diagnostics", [composer] { return composer; });
    world.pastDiagnosticPayloads = [] {
        return std::vector<DiagnosticPayload>{
            {R"({"timeStampEnd":"2026-12-01 10:00:00","crashDiagnostics":[{"signal":11}]})",
             std::chrono::system_clock::now(), {}}};
    };
    world.make();
    EXPECT_FALSE(
        itemTitled(world.controller->makeStatusMenu(), "menu_send_crash_report").isEnabled);
    world.controller->finishLaunching();
    world.runtime->runUntilIdle();

    MenuItemDescription item =
        itemTitled(world.controller->makeStatusMenu(), "menu_send_crash_report");
    EXPECT_TRUE(item.isEnabled);
    const std::size_t before = world.log.events().size();
    item.action();
    // While the mail is being prepared the item is off.
    EXPECT_FALSE(world.controller->crashReportIsAvailable());
    world.runtime->runUntilIdle();
    ASSERT_EQ(composer->mails.size(), 1U);
    EXPECT_EQ(composer->mails.front().attachments.at(0).filename(), "Vorsett-crash-report.json");
    EXPECT_TRUE(world.controller->crashReportIsAvailable());
    // No alert when the mail went.
    EXPECT_TRUE(world.eventsSince(before).empty());
}

TEST(AppControllerCrashReports, ACrashReportThatCannotGoSaysWhyAndOffersTheFolder) {
    struct Case {
        const char* name;
        bool hasReport;
        bool confirms;
        std::vector<std::string> events;
    };
    const std::string title = localizedString("crash_report_error_title");
    const std::string confirm =
        "host.confirm " + title + " / " + localizedString("crash_report_reveal");
    test::TemporaryFolder reports;
    const std::filesystem::path folder = reports.path() / "Crash Reports";
    const std::string address = "file://" + reports.path().string() + "/Crash%20Reports";
    const std::vector<Case> cases = {
        // A warning with its one button.
        {"no report",
         false,
         false,
         {"host.activate",
          "host.warning " + title + " / " + localizedString("crash_report_dismiss")}},
        {"no mail program, declined", true, false, {"host.activate", confirm}},
        {"no mail program, folder asked for",
         true,
         true,
         {"host.activate", confirm, "host.open " + address}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder);
        ShellWorld world;
        world.host->confirms = c.confirms;
        world.crashDiagnostics = CrashDiagnostics::make(folder, [] { return nullptr; });
        if (c.hasReport) {
            world.crashDiagnostics->didReceive({{R"({"timeStampEnd":"t","hangDiagnostics":[{}]})",
                                                 std::chrono::system_clock::now(), {}}});
        }
        world.make();
        world.runtime->runUntilIdle();
        const std::size_t before = world.log.events().size();
        world.controller->sendCrashReport();
        world.runtime->runUntilIdle();
        EXPECT_EQ(world.eventsSince(before), c.events);
        EXPECT_EQ(world.controller->crashReportIsAvailable(), c.hasReport);
    }
}

TEST(AppControllerMenus, TheAboutPanelLinksTheProductSite) {
    ShellWorld world;
    world.make();
    world.controller->showAbout();
    ASSERT_TRUE(world.host->about);
    EXPECT_EQ(world.host->about->linkText, "vorsett.quorvell.app");
    EXPECT_EQ(world.host->about->linkAddress, "https://vorsett.quorvell.app");
}

TEST(AppControllerMenus, TheFeedbackMailCarriesTheVersionLineEvenWhenEmpty) {
    // No version and no build: the line keeps its empty parentheses.
    EXPECT_EQ(AppController::feedbackMailAddress("", "", "Linux 6.1.0"),
              "mailto:support@quorvell.app?subject=Vorsett%20feedback&body=%0A%0A---%0AVorsett%20"
              "%20%28%29%0ALinux%206.1.0%0A");
    EXPECT_EQ(AppController::feedbackMailAddress("0.1", "", "Linux 6.1.0 & more"),
              "mailto:support@quorvell.app?subject=Vorsett%20feedback&body=%0A%0A---%0AVorsett%20"
              "0.1%20%28%29%0ALinux%206.1.0%20%26%20more%0A");
    EXPECT_EQ(AppController::feedbackMailAddress("0.1", "42", "Linux"),
              "mailto:support@quorvell.app?subject=Vorsett%20feedback&body=%0A%0A---%0AVorsett%20"
              "0.1%20%2842%29%0ALinux%0A");
}

TEST(AppControllerMenus, TheStatusItemFollowsTheSettingOnlyFromTheSettingsWindow) {
    ShellWorld world;
    world.make();
    world.controller->finishLaunching();
    EXPECT_FALSE(world.controller->hasStatusItem());

    world.setFlag(AppSettings::Key::showMenuBarIcon, true);
    std::size_t before = world.log.size();
    world.controller->welcomeWindowDidChange();
    EXPECT_EQ(world.eventsSince(before), std::vector<std::string>{"interceptor.reloadShortcuts"});
    EXPECT_FALSE(world.controller->hasStatusItem());

    before = world.log.size();
    world.controller->settingsWindowDidChange();
    world.controller->settingsWindowDidChange();
    EXPECT_EQ(world.eventsSince(before),
              (std::vector<std::string>{"interceptor.reloadShortcuts", "host.showStatusItem",
                                        "interceptor.reloadShortcuts"}))
        << "exactly one item";
    EXPECT_TRUE(world.controller->hasStatusItem());

    world.setFlag(AppSettings::Key::showMenuBarIcon, false);
    before = world.log.size();
    world.controller->settingsWindowDidChange();
    EXPECT_EQ(world.eventsSince(before),
              (std::vector<std::string>{"interceptor.reloadShortcuts", "host.removeStatusItem"}));
    EXPECT_FALSE(world.controller->hasStatusItem());
}

TEST(AppControllerWindows, TheWindowsCallbacksReachInterceptionAndTheInventory) {
    ShellWorld world;
    world.switcher->tapCanStart = false;
    world.make();
    world.controller->finishLaunching();
    EXPECT_TRUE(world.controller->shortcutCaptureUnavailable());

    world.switcher->interception->tapCanStart = true;
    std::size_t before = world.log.size();
    world.controller->retryShortcutCapture();
    EXPECT_EQ(world.eventsSince(before), std::vector<std::string>{"interceptor.start"});
    EXPECT_FALSE(world.controller->shortcutCaptureUnavailable());

    before = world.log.size();
    world.controller->tabPresentationDidChange();
    EXPECT_EQ(world.eventsSince(before), std::vector<std::string>{"tracker.invalidate"});
}

TEST(AppControllerMenus, TheMainMenusCommandsHaveTheirKeysAndReachTheirTargets) {
    ShellWorld world;
    world.make();
    world.controller->installMainMenu();
    struct Command {
        const char* title;
        const char* key;
        const char* event;
    };
    for (const Command& command : {Command{"menu_settings", ",", "window.settings"},
                                   Command{"menu_hide", "h", "host.hideWindows"},
                                   Command{"menu_quit", "q", "host.terminate"},
                                   Command{"menu_close", "w", "host.closeFrontWindow"}}) {
        const MenuItemDescription& item = itemTitled(world.host->mainMenu, command.title);
        EXPECT_EQ(item.keyEquivalent, command.key) << command.title;
        EXPECT_EQ(item.keyEquivalentModifiers, ModifierFlags::command) << command.title;
        ASSERT_TRUE(item.action) << command.title;
        const std::size_t before = world.log.size();
        item.action();
        EXPECT_EQ(world.eventsSince(before), std::vector<std::string>{command.event})
            << command.title;
    }
    // The editing commands are the focused field's.
    EXPECT_FALSE(itemTitled(world.host->mainMenu, "menu_copy").action);
}

}  // namespace
}  // namespace vorsett
