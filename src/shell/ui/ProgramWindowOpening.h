#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "inventory/TrackerIntegrations.h"
#include "platform/Image.h"
#include "platform/PermissionProviding.h"
#include "platform/RunningApplication.h"
#include "platform/Screens.h"
#include "settings/AppSettings.h"
#include "shell/ShellPorts.h"
#include "switching/InstalledApplication.h"
#include "windows/LaunchAtLoginManaging.h"
#include "windows/ui/ProgramWindows.h"

namespace vorsett {

class AppController;
class PreviewCache;

// The window-opening port over the program's real welcome, settings and
// insights windows. Each window is made on first use and kept. Main queue.
class ProgramWindowOpening final : public WindowOpening {
  public:
    // What the windows are built from. The controller is made after this
    // port (it is one of the controller's dependencies), so the windows reach
    // it through a slot filled in later and held weakly.
    struct Parts {
        std::shared_ptr<AppSettings> settings;
        std::shared_ptr<PermissionProviding> permissions;
        std::shared_ptr<LaunchAtLoginManaging> launchAtLogin;
        std::shared_ptr<PreviewCache> previewCache;
        // The image of an application's icon, as the overlay draws it.
        std::function<std::shared_ptr<const Image>(const IconHandle&)> iconImages;
        std::optional<bool> screenRecordingAtLaunch;
        // Where the installed application with this bundle identifier is,
        // running or not (the application catalog's desktop entries).
        std::function<std::optional<std::string>(const std::string&)> locateInstalledApplication;
        // The installed application with this bundle identifier, as its
        // desktop entry names and draws it, running or not.
        std::function<std::optional<InstalledApplication>(const std::string&)> installedApplication;
        // Every installed application, for the settings' "Add Application…".
        std::function<std::vector<InstalledApplication>()> installedApplications;
        // Whether Discord's server icons can be read now.
        std::function<DiscordServerIconAvailability()> discordServerIconAvailability;
        // Why applications' tabs cannot be read on this desktop, when they cannot.
        std::function<std::optional<std::string>()> tabsUnavailableReason;
        // Whether the overlay lists tabs of this application now.
        std::function<bool(const std::string& bundleIdentifier)> applicationListsTabs;
        // Turns the desktop's accessibility on or off for applications' tabs.
        std::function<void(bool)> askApplicationsForTabs;
        // What the program found wrong with its own files, in sentences.
        std::function<std::vector<std::string>()> fileNotices;
        // The display the overlay would open on now; the settings window
        // opens there.
        std::function<std::optional<Screen>()> openingScreen;
        std::shared_ptr<std::weak_ptr<AppController>> controller;
        // The welcome window's Quit button.
        std::function<void()> quit;
    };

    explicit ProgramWindowOpening(Parts parts);
    ~ProgramWindowOpening() override;

    void showWelcome() override { windows_.showWelcome(); }
    void showWelcomeUnasked() override { windows_.showWelcomeUnasked(); }
    void showSettings() override { windows_.showSettings(); }
    void showInsights() override { windows_.showInsights(); }
    void stopShortcutRecording() override { windows_.stopShortcutRecording(); }

    ProgramWindows& windows() { return windows_; }

  private:
    static ProgramWindows::Factories makeFactories(const Parts& parts);

    ProgramWindows windows_;
};

}  // namespace vorsett
