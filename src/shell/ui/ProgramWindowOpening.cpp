#include "shell/ui/ProgramWindowOpening.h"

#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QScreen>
#include <QSystemTrayIcon>
#include <utility>

#include "platform/EventTap.h"
#include "platform/Installed.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"
#include "platform/qt/QtConversions.h"
#include "previews/PreviewCache.h"
#include "shell/AppController.h"
#include "windows/ui/InsightsWindowController.h"
#include "windows/ui/SettingsWindowController.h"
#include "windows/ui/ShortcutRecorderControl.h"
#include "windows/ui/WelcomeWindowController.h"

namespace vorsett {

namespace {

using ControllerSlot = std::shared_ptr<std::weak_ptr<AppController>>;

// Runs `action` on the controller while it exists; the windows outlive
// nothing they call, but a late callback during shutdown must not crash.
template <typename Action>
std::function<void()> onController(const ControllerSlot& slot, Action action) {
    return [slot, action] {
        if (auto controller = slot->lock()) {
            action(*controller);
        }
    };
}

// Why the event tap could not be made, as the desktop said when it refused
// the keys; nothing when it did not say.
std::optional<std::string> shortcutCaptureFailure() {
    return Installed<EventTap>::isInstalled() ? eventTap().lastFailure() : std::nullopt;
}

std::vector<RunningApplication> runningApplications() {
    return Installed<Workspace>::get().runningApplications();
}

using InstalledLookup = std::function<std::optional<InstalledApplication>(const std::string&)>;

// The name of an application: a running one's, else its desktop entry's;
// nothing for an application that is neither (it shows its identifier).
std::function<std::optional<std::string>(const std::string&)> applicationName(
    InstalledLookup installed) {
    return [installed = std::move(installed)](
               const std::string& bundleIdentifier) -> std::optional<std::string> {
        for (const RunningApplication& application : runningApplications()) {
            if (application.bundleIdentifier == bundleIdentifier && application.localizedName &&
                !application.localizedName->empty()) {
                return application.localizedName;
            }
        }
        if (std::optional<InstalledApplication> entry =
                installed ? installed(bundleIdentifier) : std::nullopt;
            entry && !entry->name.empty()) {
            return entry->name;
        }
        return std::nullopt;
    };
}

// The icon of an application: a running one's, else its desktop entry's; a
// null image when neither has one, and the window draws its placeholder.
std::function<QImage(const std::string&)> applicationIcon(
    std::function<std::shared_ptr<const Image>(const IconHandle&)> iconImages,
    InstalledLookup installed) {
    return [iconImages = std::move(iconImages),
            installed = std::move(installed)](const std::string& bundleIdentifier) {
        if (!iconImages) {
            return QImage();
        }
        std::optional<IconHandle> icon;
        for (const RunningApplication& application : runningApplications()) {
            if (application.bundleIdentifier == bundleIdentifier && application.icon) {
                icon = application.icon;
                break;
            }
        }
        if (!icon && installed) {
            if (std::optional<InstalledApplication> entry = installed(bundleIdentifier)) {
                icon = entry->icon;
            }
        }
        if (icon) {
            if (std::shared_ptr<const Image> image = iconImages(*icon)) {
                return toQImage(*image);
            }
        }
        return QImage();
    };
}

// Routes the key presses of the event tap to a recorder while it records,
// and back to the switcher when it stops.
std::function<void(ShortcutRecorderControl*)> routeShortcutCapture(const ControllerSlot& slot) {
    return [slot](ShortcutRecorderControl* control) {
        auto controller = slot->lock();
        if (!controller) {
            return;
        }
        if (control == nullptr) {
            controller->routeShortcutCapture(nullptr);
            return;
        }
        // The recorder may be gone by the time the key arrives.
        const bool atTap = controller->routeShortcutCapture(
            [recorder = QPointer<ShortcutRecorderControl>(control)](
                std::optional<KeyboardShortcut> shortcut) {
                if (recorder) {
                    recorder->recorder().capture(std::move(shortcut));
                }
            });
        control->setRecordsAtTap(atTap);
    };
}

// Where an application with this identifier is installed: where a running
// one was started from, else its desktop entry, so supported applications
// that are not running are listed with their options too.
std::function<std::optional<std::string>(const std::string&)> applicationLocation(
    std::function<std::optional<std::string>(const std::string&)> installed) {
    return [installed = std::move(installed)](
               const std::string& bundleIdentifier) -> std::optional<std::string> {
        for (const RunningApplication& application : runningApplications()) {
            if (application.bundleIdentifier == bundleIdentifier && application.bundleLocation) {
                return application.bundleLocation;
            }
        }
        return installed ? installed(bundleIdentifier) : std::nullopt;
    };
}

// The available area of the display the overlay would open on, where every
// window of the program opens that was not asked for from another of them;
// none without a display to name.
VisibleFrame openingArea(std::function<std::optional<Screen>()> openingScreen) {
    if (!openingScreen) {
        return {};
    }
    return [openingScreen = std::move(openingScreen)]() -> std::optional<QRect> {
        const std::optional<Screen> screen = openingScreen();
        if (!screen) {
            return std::nullopt;
        }
        // The same display as Qt lists it, by name, for its available area.
        for (QScreen* candidate : QGuiApplication::screens()) {
            if (candidate->name().toStdString() == screen->name) {
                return candidate->availableGeometry();
            }
        }
        return std::nullopt;
    };
}

}  // namespace

ProgramWindowOpening::ProgramWindowOpening(Parts parts) : windows_(makeFactories(parts)) {}

ProgramWindowOpening::~ProgramWindowOpening() = default;

ProgramWindows::Factories ProgramWindowOpening::makeFactories(const Parts& parts) {
    const ControllerSlot slot = parts.controller;
    std::weak_ptr<PreviewCache> weakCache = parts.previewCache;
    auto clearPreviewCache = [weakCache] {
        if (auto cache = weakCache.lock()) {
            cache->clear();
        }
    };

    ProgramWindows::Factories factories;
    factories.settings = [parts, slot, clearPreviewCache] {
        SettingsWindowController::Dependencies dependencies;
        dependencies.settings = parts.settings;
        dependencies.permissions = parts.permissions;
        dependencies.launchAtLogin = parts.launchAtLogin;
        dependencies.runningApplications = runningApplications;
        dependencies.clearPreviewCache = clearPreviewCache;
        dependencies.ownBundleIdentifier = std::string(UserDefaults::standardDomainName);
        // No update row: the program never checks for updates by itself. No
        // login items page either: an autostart entry never waits for the
        // user's approval.
        dependencies.shortcutCaptureUnavailable = [slot] {
            auto controller = slot->lock();
            return controller && controller->shortcutCaptureUnavailable();
        };
        dependencies.retryShortcutCapture =
            onController(slot, [](AppController& c) { c.retryShortcutCapture(); });
        dependencies.shortcutCaptureFailure = shortcutCaptureFailure;
        dependencies.desktopHasTray = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
        dependencies.relaunch =
            [slot](SettingsWindowController::Dependencies::RelaunchCompletion done) {
                auto controller = slot->lock();
                if (!controller) {
                    done(std::string("the program is quitting"));
                    return;
                }
                controller->applicationCoordinator()->relaunch(
                    AppSettings::RelaunchDestination::settings,
                    [done](const std::optional<std::string>& error) {
                        if (error) {
                            Logger("App").error("Relaunch failed: " + *error);
                            done(error);
                        }
                    });
            };
        dependencies.screenRecordingAtLaunch = parts.screenRecordingAtLaunch;
        dependencies.locateApplication = applicationLocation(parts.locateInstalledApplication);
        if (parts.installedApplications) {
            dependencies.installedApplications = [installed = parts.installedApplications] {
                std::vector<AppSettings::CollapsedApplication> applications;
                for (const InstalledApplication& application : installed()) {
                    applications.push_back({application.bundleIdentifier.value_or(application.name),
                                            application.name, application.url});
                }
                return applications;
            };
        }
        dependencies.applicationIcon =
            [iconOf = applicationIcon(parts.iconImages, parts.installedApplication)](
                const AppSettings::CollapsedApplication& application) {
                return iconOf(application.bundleIdentifier);
            };
        dependencies.discordServerIconAvailability = parts.discordServerIconAvailability;
        dependencies.tabsUnavailableReason = parts.tabsUnavailableReason;
        dependencies.applicationListsTabs = parts.applicationListsTabs;
        dependencies.askApplicationsForTabs = parts.askApplicationsForTabs;
        dependencies.fileNotices = parts.fileNotices;
        dependencies.openingArea = openingArea(parts.openingScreen);
        // The same judgement that pauses interception. No button to a
        // settings page: screen-time tools on Linux each keep their own.
        dependencies.screenTimeLimiting = [slot] {
            auto controller = slot->lock();
            return controller &&
                   controller->permissionMonitor().screenTimeOverlayBlock().isActive();
        };
        auto window = std::make_unique<SettingsWindowController>(std::move(dependencies));
        window->settingsDidChange =
            onController(slot, [](AppController& c) { c.settingsWindowDidChange(); });
        window->tabPresentationDidChange =
            onController(slot, [](AppController& c) { c.tabPresentationDidChange(); });
        window->shortcutCaptureDidChange = routeShortcutCapture(slot);
        return window;
    };
    factories.welcome = [parts, slot, clearPreviewCache] {
        WelcomeFlow::Dependencies dependencies;
        dependencies.settings = parts.settings;
        dependencies.permissions = parts.permissions;
        dependencies.launchAtLogin = parts.launchAtLogin;
        dependencies.shortcutCaptureUnavailable = [slot] {
            auto controller = slot->lock();
            return controller && controller->shortcutCaptureUnavailable();
        };
        dependencies.retryShortcutCapture =
            onController(slot, [](AppController& c) { c.retryShortcutCapture(); });
        dependencies.shortcutCaptureFailure = shortcutCaptureFailure;
        dependencies.clearPreviewCache = clearPreviewCache;
        // The new instance starts asynchronously; when it cannot, the
        // coordinator takes its note back and this instance goes on.
        dependencies.launchReplacement = [slot]() -> std::optional<std::string> {
            auto controller = slot->lock();
            if (!controller) {
                return std::string("the program is quitting");
            }
            controller->applicationCoordinator()->relaunch(
                AppSettings::RelaunchDestination::welcome,
                [](const std::optional<std::string>& error) {
                    if (error) {
                        Logger("App").error("Relaunch failed: " + *error);
                    }
                });
            return std::nullopt;
        };
        dependencies.screenRecordingAtLaunch = parts.screenRecordingAtLaunch;
        auto window = std::make_unique<WelcomeWindowController>(
            std::move(dependencies), VisibleFrame(), openingArea(parts.openingScreen));
        window->flow().settingsDidChange =
            onController(slot, [](AppController& c) { c.welcomeWindowDidChange(); });
        window->settingsRequested = onController(slot, [](AppController& c) { c.showSettings(); });
        window->shortcutCaptureDidChange = routeShortcutCapture(slot);
        window->quitRequested = parts.quit;
        return window;
    };
    factories.insights = [slot, iconImages = parts.iconImages,
                          installed = parts.installedApplication,
                          openingScreen = parts.openingScreen] {
        InsightsWindowController::Sources sources;
        sources.statistics = [slot] {
            auto controller = slot->lock();
            return controller ? controller->statisticsStore()->statistics() : SwitchStatistics{};
        };
        // Applications switched to earlier may have been closed since: their
        // desktop entries name and draw them.
        sources.applicationName = applicationName(installed);
        sources.applicationIcon = applicationIcon(iconImages, installed);
        sources.openingArea = openingArea(openingScreen);
        return std::make_unique<InsightsWindowController>(std::move(sources));
    };
    return factories;
}

}  // namespace vorsett
