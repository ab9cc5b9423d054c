#include "shell/AppController.h"

#include <cassert>
#include <cctype>

#include "platform/Confinement.h"
#include "platform/KeyEvent.h"
#include "platform/Strings.h"
#include "shell/CommandLine.h"
#include "shell/InstanceChannel.h"
#include "windows/LaunchAtLoginChoice.h"

namespace vorsett {

namespace {

// A callback that reaches the controller only while it exists.
template <class F>
std::function<void()> weakly(const std::shared_ptr<AppController>& controller, F action) {
    std::weak_ptr<AppController> weak = controller;
    return [weak, action] {
        if (auto strong = weak.lock()) {
            action(*strong);
        }
    };
}

// Percent-encodes everything but the unreserved characters, for the query
// of a "mailto" address.
std::string percentEncoded(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char c : text) {
        const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~';
        if (unreserved) {
            encoded.push_back(static_cast<char>(c));
        } else {
            encoded.push_back('%');
            encoded.push_back(hex[c >> 4]);
            encoded.push_back(hex[c & 15]);
        }
    }
    return encoded;
}

MenuItemDescription menuItem(std::string_view titleKey, std::function<void()> action,
                             std::string keyEquivalent = {}, std::uint64_t modifiers = 0) {
    MenuItemDescription item;
    item.title = localizedString(titleKey);
    item.keyEquivalent = std::move(keyEquivalent);
    item.keyEquivalentModifiers = item.keyEquivalent.empty() ? 0 : modifiers;
    item.action = std::move(action);
    return item;
}

}  // namespace

std::shared_ptr<AppController> AppController::make(Dependencies dependencies) {
    auto controller = std::shared_ptr<AppController>(new AppController(std::move(dependencies)));
    return controller;
}

AppController::AppController(Dependencies dependencies)
    : dependencies_(std::move(dependencies)),
      screenRecordingPermissionAtLaunch_(dependencies_.permissions &&
                                         dependencies_.permissions->isScreenRecordingGranted()) {
    assert(dependencies_.settings && dependencies_.permissions && dependencies_.switcher &&
           dependencies_.windows && dependencies_.host && "the controller needs its services");
    permissionMonitor_ = PermissionMonitor::make({
        dependencies_.permissions,
        dependencies_.switcher,
        dependencies_.windows,
        dependencies_.sentinel,
        dependencies_.secureInputEnabled,
        dependencies_.screenIsLocked,
    });
}

AppController::LaunchOutcome AppController::finishLaunching() {
    VORSETT_ASSERT_MAIN_QUEUE();
    const LaunchChoice choice =
        chooseLaunch(dependencies_.arguments, dependencies_.testHostVariableIsSet);
    if (choice.kind == LaunchChoice::Kind::testHost) {
        return LaunchOutcome::testHost;
    }
    if (choice.kind == LaunchChoice::Kind::mode) {
        runningMode_ = choice.mode;
        std::weak_ptr<ApplicationHost> host = dependencies_.host;
        dependencies_.modes->run(*choice.mode, dependencies_.arguments, [host] {
            if (auto strong = host.lock()) {
                strong->requestTermination();
            }
        });
        return LaunchOutcome::mode;
    }

    const std::optional<AppSettings::RelaunchDestination> destination =
        dependencies_.settings->consumeRelaunchDestination(
            dependencies_.permissions->isScreenRecordingGranted());
    startCrashDiagnostics();
    softwareUpdater().start();
    installMainMenu();
    updateStatusItemVisibility();
    dependencies_.switcher->startTracking();
    dependencies_.switcher->preloadApplicationCatalog();
    permissionMonitor_->startMonitoring();
    applyLaunchAtLogin();
    const bool accessibility = dependencies_.permissions->isAccessibilityGranted();
    if (!accessibility) {
        log_.log("Accessibility permission is missing; shortcut interception remains disabled");
    }
    permissionMonitor_->updateShortcutInterception();

    const bool completedWelcome =
        dependencies_.settings->defaults().boolForKey(AppSettings::Key::completedWelcome);
    if (destination == AppSettings::RelaunchDestination::welcome || !completedWelcome ||
        !accessibility) {
        dependencies_.windows->showWelcome();
    } else if (destination == AppSettings::RelaunchDestination::settings) {
        dependencies_.windows->showSettings();
    }
    SignpostLog::pointsOfInterest().emitEvent("ApplicationReady", SignpostID::exclusive());
    return LaunchOutcome::resident;
}

void AppController::applyLaunchAtLogin() {
    if (!dependencies_.launchAtLogin) {
        return;
    }
    UserDefaults& defaults = dependencies_.settings->defaults();
    // Switched off or on in the desktop's own session settings: that is the
    // user's choice now, and it is never undone here. Read before the welcome
    // shows, so that it shows that choice and completing it keeps it.
    if (std::optional<std::string> adopted =
            adoptDesktopLaunchAtLoginChoice(*dependencies_.launchAtLogin, defaults)) {
        log_.log(*adopted);
    }
    // Until the welcome is completed, the choice waits for it.
    if (!defaults.boolForKey(AppSettings::Key::completedWelcome) ||
        dependencies_.launchAtLogin->isSwitchedOffByUser()) {
        return;
    }
    if (std::optional<std::string> error = dependencies_.launchAtLogin->setEnabled(
            defaults.boolForKey(AppSettings::Key::launchAtLogin))) {
        log_.error("Launch at login could not update: " + *error);
    }
}

namespace {

// The "file" address of a folder, every byte outside the unreserved set and
// the slash percent-encoded, so that spaces and the like survive.
std::string fileAddress(const std::filesystem::path& folder) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string address = "file://";
    for (unsigned char c : folder.string()) {
        if (std::isalnum(c) != 0 || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            address.push_back(static_cast<char>(c));
        } else {
            address += {'%', digits[c >> 4], digits[c & 0x0f]};
        }
    }
    return address;
}

}  // namespace

void AppController::startCrashDiagnostics() {
    const std::shared_ptr<CrashDiagnostics>& store = dependencies_.crashDiagnostics;
    if (!store) {
        return;
    }
    // The listing is queued before the earlier runs' reports, so it never
    // waits for their saves.
    store->refresh();
    if (dependencies_.pastDiagnosticPayloads) {
        store->didReceive(dependencies_.pastDiagnosticPayloads());
    }
}

bool AppController::crashReportIsAvailable() const {
    const std::shared_ptr<CrashDiagnostics>& store = dependencies_.crashDiagnostics;
    return store && store->reportAvailable() && !store->isSharing();
}

void AppController::sendCrashReport() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!dependencies_.crashDiagnostics) {
        return;
    }
    std::weak_ptr<AppController> weak = weak_from_this();
    dependencies_.crashDiagnostics->sendReport(
        [weak](std::optional<CrashDiagnostics::SendError> error) {
            if (auto strong = weak.lock()) {
                strong->showCrashReportError(error);
            }
        });
}

void AppController::showCrashReportError(std::optional<CrashDiagnostics::SendError> error) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!error) {
        return;
    }
    ApplicationHost& host = *dependencies_.host;
    host.activate();
    const std::string title = localizedString("crash_report_error_title");
    if (*error == CrashDiagnostics::SendError::reportUnavailable) {
        host.showWarning(title, localizedString("crash_report_unavailable"),
                         localizedString("crash_report_dismiss"));
        return;
    }
    const std::string message = localizedFormat("crash_report_mail_unavailable",
                                                std::string(CrashDiagnostics::supportAddress));
    if (host.askToConfirm(title, message, localizedString("crash_report_reveal"),
                          localizedString("cancel")) &&
        dependencies_.crashDiagnostics) {
        host.openAddress(fileAddress(dependencies_.crashDiagnostics->directoryURL()));
    }
}

void AppController::reopen() {
    VORSETT_ASSERT_MAIN_QUEUE();
    showWelcomeOrSettings();
}

std::string AppController::answerInstanceRequest(const std::string& request) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (request == InstanceChannel::reopenRequest) {
        reopen();
        return "ok";
    }
    if (request == InstanceChannel::eventTapRequest) {
        ShortcutInterception* interception = dependencies_.switcher->existingInterceptor();
        return interception && interception->hasEventTap() ? "on" : "off";
    }
    return std::string(InstanceChannel::unknownAnswer);
}

void AppController::showWelcomeOrSettings() {
    if (dependencies_.settings->defaults().boolForKey(AppSettings::Key::completedWelcome) &&
        dependencies_.permissions->isAccessibilityGranted()) {
        dependencies_.windows->showSettings();
    } else {
        dependencies_.windows->showWelcome();
    }
}

void AppController::prepareForTermination() {
    VORSETT_ASSERT_MAIN_QUEUE();
    // The crash reports being saved reach the disk before the process ends,
    // then the counts of the last switches.
    if (dependencies_.crashDiagnostics) {
        dependencies_.crashDiagnostics->shutdown();
    }
    // A command-line mode counts no switches and keeps to its own files: it
    // never opens the statistics file.
    if (!runningMode_) {
        statisticsStore()->drain();
    }
    // Only what this process started is stopped. Creating the interceptor here
    // would enable the system hot keys again and delete the suspension record
    // that a resident instance running beside a command-line mode still needs.
    if (ShortcutInterception* interceptor = dependencies_.switcher->existingInterceptor()) {
        interceptor->stop();
    }
    dependencies_.switcher->stopTracking();
    permissionMonitor_->stopMonitoring();
}

void AppController::switchDidActivate(const SwitchRecord& record) {
    VORSETT_ASSERT_MAIN_QUEUE();
    statisticsStore()->record(record);
}

void AppController::applicationOpenDidFail(const std::string& name, const std::string& reason) {
    VORSETT_ASSERT_MAIN_QUEUE();
    // A window of its own, without bringing the program's other windows
    // forward: the user was switching, not asking for settings. The name and
    // the reason are the entry's and the system's text: values of the
    // sentence, never its format.
    dependencies_.host->showWarning(
        localizedFormat("application_open_error_title", name),
        reason.empty() ? localizedString("application_open_error_unknown") : reason,
        localizedString("application_open_error_dismiss"));
}

const std::shared_ptr<SwitchStatisticsStore>& AppController::statisticsStore() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!statisticsStore_) {
        statisticsStore_ = std::make_shared<SwitchStatisticsStore>(
            dependencies_.statisticsFile.empty() ? defaultStatisticsFileURL()
                                                 : dependencies_.statisticsFile);
    }
    return statisticsStore_;
}

// ---- Menus -----------------------------------------------------------------------------

std::vector<MenuItemDescription> AppController::makeStatusMenu() {
    std::shared_ptr<AppController> self = shared_from_this();
    StatusMenuActions actions;
    actions.showAbout = weakly(self, [](AppController& c) { c.showAbout(); });
    actions.checkForUpdates = weakly(self, [](AppController& c) { c.checkForUpdates(); });
    actions.openWhatsNew = weakly(self, [](AppController& c) { c.openWhatsNew(); });
    actions.showInsights = weakly(self, [](AppController& c) { c.showInsights(); });
    actions.showWelcome = weakly(self, [](AppController& c) { c.showWelcome(); });
    actions.showSettings = weakly(self, [](AppController& c) { c.showSettings(); });
    actions.openHelp = weakly(self, [](AppController& c) { c.openHelp(); });
    actions.sendFeedback = weakly(self, [](AppController& c) { c.sendFeedback(); });
    actions.sendCrashReport = weakly(self, [](AppController& c) { c.sendCrashReport(); });
    std::weak_ptr<ApplicationHost> host = dependencies_.host;
    actions.quit = [host] {
        if (auto strong = host.lock()) {
            strong->requestTermination();
        }
    };
    std::weak_ptr<AppController> weak = self;
    actions.crashReportAvailable = [weak] {
        auto strong = weak.lock();
        return strong && strong->crashReportIsAvailable();
    };
    return vorsett::makeStatusMenu(actions);
}

std::vector<MenuItemDescription> AppController::mainMenuItems() {
    std::shared_ptr<AppController> self = shared_from_this();
    std::weak_ptr<ApplicationHost> host = dependencies_.host;
    auto onHost = [host](void (ApplicationHost::*command)()) {
        return [host, command] {
            if (auto strong = host.lock()) {
                ((*strong).*command)();
            }
        };
    };
    const std::uint64_t command = ModifierFlags::command;
    // The editing commands carry no action of their own: the focused text
    // field takes them.
    return {
        menuItem("menu_about", weakly(self,
                                      [](AppController& c) {
                                          c.dependencies_.host->activate();
                                          c.dependencies_.host->showAbout(
                                              {"Vorsett", std::string(programVersion()), {}, {}});
                                      })),
        MenuItemDescription::separator(),
        menuItem("menu_settings", weakly(self, [](AppController& c) { c.showSettings(); }), ",",
                 command),
        MenuItemDescription::separator(),
        menuItem("menu_hide", onHost(&ApplicationHost::hideWindows), "h", command),
        menuItem("menu_quit", onHost(&ApplicationHost::requestTermination), "q", command),
        menuItem("menu_close", onHost(&ApplicationHost::closeFrontWindow), "w", command),
        menuItem("menu_undo", nullptr, "z", command),
        menuItem("menu_redo", nullptr, "Z", command | ModifierFlags::shift),
        MenuItemDescription::separator(),
        menuItem("menu_cut", nullptr, "x", command),
        menuItem("menu_copy", nullptr, "c", command),
        menuItem("menu_paste", nullptr, "v", command),
        MenuItemDescription::separator(),
        menuItem("menu_select_all", nullptr, "a", command),
    };
}

void AppController::installMainMenu() {
    dependencies_.host->installMainMenu(mainMenuItems());
}

void AppController::updateStatusItemVisibility() {
    VORSETT_ASSERT_MAIN_QUEUE();
    const bool wanted =
        dependencies_.settings->defaults().boolForKey(AppSettings::Key::showMenuBarIcon);
    if (wanted && !statusItemShown_) {
        dependencies_.host->showStatusItem(makeStatusMenu());
        statusItemShown_ = true;
    } else if (!wanted && statusItemShown_) {
        dependencies_.host->removeStatusItem();
        statusItemShown_ = false;
    }
}

// ---- Actions ------------------------------------------------------------------------------

void AppController::showWelcome() {
    dependencies_.windows->showWelcome();
}

void AppController::showSettings() {
    dependencies_.windows->showSettings();
}

void AppController::showInsights() {
    dependencies_.windows->showInsights();
}

void AppController::showAbout() {
    dependencies_.host->activate();
    AboutPanelContent content{"Vorsett", std::string(programVersion()), {}, {}};
    const std::string address = websiteAddress;
    const std::size_t schemeEnd = address.find("://");
    if (schemeEnd != std::string::npos) {
        const std::size_t hostStart = schemeEnd + 3;
        const std::size_t hostEnd = address.find('/', hostStart);
        content.linkText = address.substr(
            hostStart, hostEnd == std::string::npos ? std::string::npos : hostEnd - hostStart);
        content.linkAddress = address;
    }
    dependencies_.host->showAbout(content);
}

void AppController::checkForUpdates() {
    SoftwareUpdater& updater = softwareUpdater();
    dependencies_.host->activate();
    updater.checkForUpdates();
}

void AppController::openWhatsNew() {
    openPage(changelogAddress);
}

void AppController::openHelp() {
    openPage(helpAddress);
}

void AppController::openPage(const std::string& address) {
    if (dependencies_.host->openAddress(address)) {
        return;
    }
    // Nothing opened: without a word the menu item would seem to do
    // nothing. The address is given, so the user can open it by hand.
    ApplicationHost& host = *dependencies_.host;
    host.activate();
    host.showWarning(localizedString("address_open_error_title"),
                     localizedFormat("address_open_error", address),
                     localizedString("crash_report_dismiss"));
}

void AppController::sendFeedback() {
    dependencies_.host->openAddress(feedbackMailAddress(
        std::string(programVersion()), std::string(programBuild()), dependencies_.operatingSystem));
}

std::string AppController::feedbackMailAddress(const std::string& version, const std::string& build,
                                               const std::string& operatingSystem) {
    // The parentheses stay when there is no build, so the line reads the
    // same for every copy.
    const std::string body =
        "\n\n---\nVorsett " + version + " (" + build + ")\n" + operatingSystem + "\n";
    return std::string("mailto:") + supportAddress +
           "?subject=" + percentEncoded("Vorsett feedback") + "&body=" + percentEncoded(body);
}

// ---- Window wiring ---------------------------------------------------------------------------

void AppController::settingsWindowDidChange() {
    dependencies_.switcher->interceptor().reloadShortcuts();
    updateStatusItemVisibility();
}

void AppController::welcomeWindowDidChange() {
    dependencies_.switcher->interceptor().reloadShortcuts();
}

void AppController::tabPresentationDidChange() {
    dependencies_.switcher->invalidateInventory();
}

bool AppController::shortcutCaptureUnavailable() {
    return permissionMonitor_->shortcutCaptureIsUnavailable();
}

void AppController::retryShortcutCapture() {
    permissionMonitor_->updateShortcutInterception();
}

bool AppController::routeShortcutCapture(ShortcutInterception::ShortcutCapture capture) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (capture) {
        ShortcutInterception& interception = dependencies_.switcher->interceptor();
        interception.routeShortcutCapture(std::move(capture));
        return interception.hasEventTap();
    }
    if (ShortcutInterception* interception = dependencies_.switcher->existingInterceptor()) {
        interception->routeShortcutCapture(nullptr);
    }
    return false;
}

// ---- On first use ------------------------------------------------------------------------------

SoftwareUpdater& AppController::softwareUpdater() {
    if (!softwareUpdater_) {
        std::weak_ptr<ApplicationHost> host = dependencies_.host;
        softwareUpdater_ = std::make_unique<SoftwareUpdater>(
            [host](const std::string& title, const std::string& message) {
                if (auto strong = host.lock()) {
                    strong->showMessage(title, message);
                }
            });
    }
    return *softwareUpdater_;
}

const std::shared_ptr<ApplicationCoordinator>& AppController::applicationCoordinator() {
    if (!applicationCoordinator_) {
        std::weak_ptr<ApplicationHost> host = dependencies_.host;
        applicationCoordinator_ =
            ApplicationCoordinator::make(dependencies_.settings, dependencies_.previewCache,
                                         dependencies_.launchReplacement, [host] {
                                             if (auto strong = host.lock()) {
                                                 strong->requestTermination();
                                             }
                                         });
    }
    return applicationCoordinator_;
}

}  // namespace vorsett
