#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "control/PanelSurface.h"
#include "control/SwitchRecord.h"
#include "control/SwitcherPanelController.h"
#include "platform/ImageDataDecoder.h"
#include "platform/PermissionProviding.h"
#include "platform/PrivateFunctions.h"
#include "platform/RunningApplication.h"
#include "platform/Screens.h"
#include "platform/UserDefaults.h"
#include "settings/AppSettings.h"
#include "shell/SwitcherServices.h"

namespace vorsett {

class ApplicationCatalog;
class MRUStore;
class PreviewCache;
class ShortcutInterceptor;
class WindowActivator;
class WindowTracker;

// The switcher's services as the program wires them, over the installed
// desktop ports: the window inventory with its recency store, the window
// activator, the application catalog, the panel controller and the shortcut
// interceptor. Each is made on first use and lives until the process ends.
// Main queue only.
class ProgramSwitcher final : public SwitcherServices {
  public:
    struct Dependencies {
        std::shared_ptr<AppSettings> settings;
        std::shared_ptr<PermissionProviding> permissions;
        std::shared_ptr<PreviewCache> previewCache;
        // Where the suspended system hot keys are recorded.
        std::shared_ptr<UserDefaults> defaults;
        // The overlay's window system.
        std::shared_ptr<PanelSurfaceFactory> surfaceFactory;
        std::shared_ptr<Screens> screens;
        std::shared_ptr<OverlayEventMonitors> eventMonitors;
        std::vector<std::string> applicationRoots;
        // The icon of an installed application's desktop entry; without it
        // installed applications are listed without one.
        std::function<std::optional<IconHandle>(const std::string& entry)> applicationIconLoader;
        // Decodes the chat applications' downloaded icons; without it none are shown.
        std::shared_ptr<ImageDataDecoder> imageDecoder;
        bool screenRecordingPermissionAtLaunch = false;
        std::function<bool()> secureInputEnabled;
        std::function<bool()> screenIsLocked;
        // What the panel controller hands back up to the shell.
        std::function<void()> settingsRequested;
        std::function<void()> quitRequested;
        SwitcherPanelController::ApplicationMenuProvider applicationMenu;
        std::function<void(const SwitchRecord&)> switchDidActivate;
        std::function<void(const std::string& name, const std::string& reason)>
            applicationOpenDidFail;
    };

    explicit ProgramSwitcher(Dependencies dependencies);
    ~ProgramSwitcher() override;

    void startTracking() override;
    void stopTracking() override;
    void restartAccessibilityTracking() override;
    void invalidateInventory() override;
    void preloadApplicationCatalog() override;
    ShortcutInterception& interceptor() override;
    ShortcutInterception* existingInterceptor() override;

    // Made on first use.
    const std::shared_ptr<WindowTracker>& tracker();
    const std::shared_ptr<SwitcherPanelController>& panelController();
    const std::shared_ptr<ApplicationCatalog>& applicationCatalog();
    // The desktop's installed applications changed: the search's catalog
    // reads them again.
    void installedApplicationsChanged();
    const std::shared_ptr<MRUStore>& store() const { return store_; }
    // Whether a window the user chose is still being brought to the front.
    bool isActivatingWindow() const;
    // Whether a switch begun at the keyboard has not settled yet: the overlay
    // is scheduled or being built, a snapshot is being taken for it, or a
    // chosen window is being brought to the front. An open overlay that waits
    // for the user has settled.
    bool hasSwitchUnderWay() const;

  private:
    class Interception;

    Dependencies dependencies_;
    std::shared_ptr<MRUStore> store_;
    std::shared_ptr<WindowTracker> tracker_;
    std::shared_ptr<WindowActivator> activator_;
    std::shared_ptr<ApplicationCatalog> catalog_;
    std::shared_ptr<SwitcherPanelController> panelController_;
    std::unique_ptr<Interception> interception_;
};

}  // namespace vorsett
