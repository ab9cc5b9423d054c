#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "control/StatusMenu.h"
#include "modes/CommandLineMode.h"
#include "modes/CrashDiagnostics.h"
#include "platform/Log.h"
#include "platform/PermissionProviding.h"
#include "settings/AppSettings.h"
#include "shell/ApplicationCoordinator.h"
#include "shell/LaunchAtLogin.h"
#include "shell/PermissionMonitor.h"
#include "shell/ShellPorts.h"
#include "shell/SoftwareUpdater.h"
#include "shell/SwitcherServices.h"
#include "windows/SwitchStatisticsStore.h"

namespace vorsett {

class PreviewCache;

// The root of the running program: owns every long-lived object, decides at
// launch between the resident switcher and a command-line mode, starts the
// services in a fixed order, answers the menus' commands and stops the
// services in order at termination. Main queue only.
class AppController : public std::enable_shared_from_this<AppController> {
  public:
    // The product's addresses.
    static constexpr const char* websiteAddress = "https://vorsett.quorvell.app";
    static constexpr const char* helpAddress = "https://vorsett.quorvell.app/help/";
    static constexpr const char* changelogAddress = "https://vorsett.quorvell.app/changelog/";
    static constexpr const char* supportAddress = "support@quorvell.app";

    struct Dependencies {
        std::shared_ptr<AppSettings> settings;
        std::shared_ptr<PermissionProviding> permissions;
        std::shared_ptr<LaunchAtLoginManaging> launchAtLogin;
        std::shared_ptr<SwitcherServices> switcher;
        std::shared_ptr<WindowOpening> windows;
        std::shared_ptr<ApplicationHost> host;
        std::shared_ptr<ModeRunner> modes;
        std::shared_ptr<ScreenTimeSentinel> sentinel;
        std::shared_ptr<PreviewCache> previewCache;
        std::function<bool()> secureInputEnabled;
        std::function<bool()> screenIsLocked;
        // Starts the replacement of a relaunch.
        ApplicationCoordinator::LaunchReplacement launchReplacement;
        // The process's arguments, the program path first.
        std::vector<std::string> arguments;
        bool testHostVariableIsSet = false;
        // The operating system as the feedback mail names it ("Linux 6.1.0").
        std::string operatingSystem;
        // The usage statistics file; empty for the program's default location.
        std::filesystem::path statisticsFile;
        // The store of crash reports of earlier runs; none where reports are
        // not kept.
        std::shared_ptr<CrashDiagnostics> crashDiagnostics;
        // The reports of earlier runs not yet handed to the store.
        std::function<std::vector<DiagnosticPayload>()> pastDiagnosticPayloads;
    };

    // Builds the controller; starts nothing.
    static std::shared_ptr<AppController> make(Dependencies dependencies);

    // What the launch did.
    enum class LaunchOutcome { testHost, mode, resident };

    // ---- Application life ----------------------------------------------------------

    LaunchOutcome finishLaunching();
    // The program was started again while running (or its entry clicked):
    // the settings window once everything is set up, else the welcome window.
    void reopen();
    // Answers a request a later start sent on the instance's channel:
    // "reopen" reopens ("ok"), "event-tap" tells whether interception runs
    // ("on" or "off"); anything else is "unknown".
    std::string answerInstanceRequest(const std::string& request);
    // Stops what runs, in order: the crash-report saves and then the
    // statistics writes are waited for, then interception, the inventory and
    // the poll stop.
    void prepareForTermination();
    // A switch completed: it is counted in the usage statistics.
    void switchDidActivate(const SwitchRecord& record);
    // An application chosen in the overlay could not be opened: the user is
    // told which and why, since the overlay has closed on nothing.
    void applicationOpenDidFail(const std::string& name, const std::string& reason);

    // ---- Menus and status item ---------------------------------------------------

    std::vector<MenuItemDescription> makeStatusMenu();
    std::vector<MenuItemDescription> mainMenuItems();
    void installMainMenu();
    // Adds or removes the status item to match "showMenuBarIcon".
    void updateStatusItemVisibility();
    bool hasStatusItem() const { return statusItemShown_; }
    // A crash report can be sent now: one is stored and none is being mailed.
    bool crashReportIsAvailable() const;

    // ---- Menu actions ---------------------------------------------------------------

    void showWelcome();
    void showSettings();
    void showInsights();
    void showAbout();
    void checkForUpdates();
    void openWhatsNew();
    void openHelp();
    // Opens a page of the web site in the user's browser, or says why not.
    void openPage(const std::string& address);
    void sendFeedback();
    void sendCrashReport();
    // Tells the user why a crash report could not be mailed; nothing when it was.
    void showCrashReportError(std::optional<CrashDiagnostics::SendError> error);

    // The "mailto" address of a feedback mail; its body ends in the lines
    // "Vorsett <version> (<build>)" and the operating system.
    static std::string feedbackMailAddress(const std::string& version, const std::string& build,
                                           const std::string& operatingSystem);

    // ---- Settings window and welcome window wiring ------------------------------------

    // Called after a change in the settings window: shortcuts, then the status item.
    void settingsWindowDidChange();
    // Called after a change in the welcome window: the shortcuts only.
    void welcomeWindowDidChange();
    // The tab presentation of an application changed: the inventory is read afresh.
    void tabPresentationDidChange();
    // What the welcome and settings windows show and offer when the shortcut
    // cannot be captured although nothing forbids it.
    bool shortcutCaptureUnavailable();
    void retryShortcutCapture();
    // A recorder of the welcome or settings window starts (a capture) or
    // stops (none) recording: the interceptor takes the next key press for it.
    // Answers whether a running event tap takes the key presses.
    bool routeShortcutCapture(ShortcutInterception::ShortcutCapture capture);

    // ---- Services made on first use -----------------------------------------------

    SoftwareUpdater& softwareUpdater();
    const std::shared_ptr<ApplicationCoordinator>& applicationCoordinator();
    PermissionMonitor& permissionMonitor() { return *permissionMonitor_; }
    // Loads the statistics file the first time.
    const std::shared_ptr<SwitchStatisticsStore>& statisticsStore();
    const std::shared_ptr<AppSettings>& settings() const { return dependencies_.settings; }
    const std::shared_ptr<LaunchAtLoginManaging>& launchAtLogin() const {
        return dependencies_.launchAtLogin;
    }
    bool screenRecordingPermissionAtLaunch() const { return screenRecordingPermissionAtLaunch_; }
    // The mode this process runs, if any.
    std::optional<CommandLineModeKind> runningMode() const { return runningMode_; }

  private:
    explicit AppController(Dependencies dependencies);

    void showWelcomeOrSettings();
    void applyLaunchAtLogin();
    void startCrashDiagnostics();

    Dependencies dependencies_;
    const Logger log_{"App"};
    const bool screenRecordingPermissionAtLaunch_;
    std::shared_ptr<PermissionMonitor> permissionMonitor_;
    std::unique_ptr<SoftwareUpdater> softwareUpdater_;
    std::shared_ptr<ApplicationCoordinator> applicationCoordinator_;
    std::shared_ptr<SwitchStatisticsStore> statisticsStore_;
    std::optional<CommandLineModeKind> runningMode_;
    bool statusItemShown_ = false;
};

}  // namespace vorsett
