#pragma once

// The settings window over fakes of everything it calls, for its tests.

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QRect>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "windows/ui/SettingsWindowController.h"

#include "overlay/theme/ui/MistBadge.h"
#include "overlay/theme/ui/MistSwitch.h"
#include "platform/AccessibilityAnnouncer.h"
#include "platform/Installed.h"
#include "platform/StandardSystemAppearance.h"
#include "platform/Strings.h"
#include "platform/VirtualRuntime.h"
#include "platform/qt/QtTestApplication.h"
#include "platform/qt/SvgSymbolImageSource.h"
#include "windows/ui/ShortcutRecorderControl.h"

namespace vorsett::settingswindow_test {

inline void sendKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(widget, &press);
}

struct Permissions : PermissionProviding {
    bool accessibility = true;
    bool screenRecording = false;
    int screenRecordingRequests = 0;
    bool isAccessibilityGranted() const override { return accessibility; }
    bool isScreenRecordingGranted() const override { return screenRecording; }
    void requestAccessibility() override {}
    void requestScreenRecording() override { ++screenRecordingRequests; }
};

struct LoginItem : LaunchAtLoginManaging {
    bool enabled = false;
    std::optional<LaunchAtLoginStatus> forcedStatus;
    std::optional<std::string> failure;
    std::optional<std::string> setEnabled(bool value) override {
        if (failure) {
            return failure;
        }
        enabled = value;
        return std::nullopt;
    }
    LaunchAtLoginStatus status() const override {
        if (forcedStatus) {
            return *forcedStatus;
        }
        return enabled ? LaunchAtLoginStatus::enabled : LaunchAtLoginStatus::disabled;
    }
};

struct Updater : SoftwareUpdating {
    bool automatic = false;
    bool automaticallyChecksForUpdates() const override { return automatic; }
    void setAutomaticallyChecksForUpdates(bool checks) override { automatic = checks; }
    void checkForUpdates() override {}
};

class SettingsWindowControllerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ensureQtApplication();
        makeWindow();
    }

    SettingsWindowController::Dependencies dependencies() {
        SettingsWindowController::Dependencies made;
        made.settings = settings;
        made.permissions = permissions;
        made.launchAtLogin = loginItem;
        made.runningApplications = [] {
            RunningApplication editor;
            editor.bundleIdentifier = "org.example.editor";
            editor.localizedName = "Editor";
            return std::vector<RunningApplication>{editor};
        };
        made.clearPreviewCache = [this] { ++cacheClears; };
        made.ownBundleIdentifier = "app.quorvell.Vorsett";
        made.shortcutCaptureUnavailable = [this] { return captureUnavailable; };
        made.shortcutCaptureFailure = [this] { return captureFailure; };
        made.retryShortcutCapture = [this] {
            ++retries;
            captureUnavailable = false;
        };
        made.relaunch = [this](SettingsWindowController::Dependencies::RelaunchCompletion done) {
            ++relaunches;
            relaunchDone = std::move(done);
        };
        made.screenRecordingAtLaunch = screenRecordingAtLaunch;
        made.locateApplication = [this](const std::string& identifier) {
            return installed.count(identifier) != 0
                       ? std::optional<std::string>("/usr/share/applications/" + identifier +
                                                    ".desktop")
                       : std::nullopt;
        };
        made.discordServerIconAvailability = [this] { return iconAvailability; };
        if (!choosesByName) {
            made.chooseApplicationFile = [this](QWidget*) { return chosenFile; };
        }
        made.installedApplications = [this] { return installedEntries; };
        made.confirmRestoreDefaults = [this](QWidget*) {
            ++restoreQuestions;
            return confirmsRestore;
        };
        if (screenTimeLimiting) {
            made.screenTimeLimiting = [this] { return screenTimeLimiting.value_or(false); };
        }
        made.tabsUnavailableReason = [this] { return tabsUnavailableReason; };
        made.applicationListsTabs = [this](const std::string& bundleIdentifier) {
            return listingTabs.count(bundleIdentifier) != 0;
        };
        if (canAskForTabs) {
            made.askApplicationsForTabs = [this](bool on) { askedForTabs.push_back(on); };
        }
        made.visibleFrame = [this] { return visibleFrame; };
        made.openingArea = [this] { return openingArea; };
        if (hasTray) {
            made.desktopHasTray = [this] { return hasTray.value_or(true); };
        }
        return made;
    }

    void makeWindow(std::shared_ptr<SoftwareUpdating> updater = nullptr) {
        SettingsWindowController::Dependencies made = dependencies();
        made.softwareUpdater = std::move(updater);
        window = std::make_unique<SettingsWindowController>(std::move(made));
        window->settingsDidChange = [this] { ++changes; };
    }

    // How often `text` was said to assistive technologies.
    int announced(const std::string& text) const {
        int count = 0;
        for (const auto& announcement : announcer->announcements()) {
            count += announcement.text == text ? 1 : 0;
        }
        return count;
    }

    std::string message() const { return window->messageLabel()->text().toStdString(); }

    ScopedInstall<Runtime> installRuntime{std::make_shared<VirtualRuntime>()};
    ScopedInstall<SymbolImageSource> symbols{std::make_shared<SvgSymbolImageSource>()};
    ScopedInstall<SystemAppearance> system{std::make_shared<StandardSystemAppearance>()};
    std::shared_ptr<RecordingAccessibilityAnnouncer> announcer =
        std::make_shared<RecordingAccessibilityAnnouncer>();
    ScopedInstall<AccessibilityAnnouncer> installAnnouncer{announcer};
    std::shared_ptr<AppSettings> settings =
        std::make_shared<AppSettings>(UserDefaults::makeVolatile());
    std::shared_ptr<LoginItem> loginItem = std::make_shared<LoginItem>();
    std::shared_ptr<Permissions> permissions = std::make_shared<Permissions>();
    std::unique_ptr<SettingsWindowController> window;
    int cacheClears = 0;
    int changes = 0;
    bool captureUnavailable = false;
    std::optional<std::string> captureFailure;
    int retries = 0;
    int relaunches = 0;
    SettingsWindowController::Dependencies::RelaunchCompletion relaunchDone;
    bool screenRecordingAtLaunch = false;
    std::set<std::string> installed;
    DiscordServerIconAvailability iconAvailability = DiscordServerIconAvailability::available;
    std::optional<std::string> chosenFile;
    // Whether "Add Application…" asks the user by name, from
    // `installedEntries`, rather than for `chosenFile`.
    bool choosesByName = false;
    std::vector<AppSettings::CollapsedApplication> installedEntries;
    int restoreQuestions = 0;
    bool confirmsRestore = false;
    // Absent: the window is given no screen-time reading.
    std::optional<bool> screenTimeLimiting;
    std::optional<std::string> tabsUnavailableReason;
    // The applications whose tabs the overlay lists now.
    std::set<std::string> listingTabs;
    // Whether the desktop can turn its accessibility on, and what it was asked.
    bool canAskForTabs = false;
    std::vector<bool> askedForTabs;
    // Whether the desktop has a panel tray; absent: the window is not told.
    std::optional<bool> hasTray;
    // The area the window keeps within: a tall screen unless a test says
    // otherwise.
    std::optional<QRect> visibleFrame = QRect(0, 0, 1280, 2000);
    // The display the overlay would open on; absent: the area above.
    std::optional<QRect> openingArea;
};

}  // namespace vorsett::settingswindow_test
