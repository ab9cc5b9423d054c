#include "shell/ProgramSwitcher.h"

#include "control/MacWindowActivationSystem.h"
#include "control/ShortcutInterceptor.h"
#include "control/SystemHotKeySuspension.h"
#include "control/WindowActivator.h"
#include "integrations/ActivationRoutes.h"
#include "integrations/ApplicationIntegrations.h"
#include "integrations/SafariProfiles.h"
#include "inventory/ApplicationTrackerSettings.h"
#include "inventory/MRUStore.h"
#include "inventory/PrivateAPIBridge.h"
#include "inventory/WindowTracker.h"
#include "platform/Confinement.h"
#include "platform/Installed.h"
#include "platform/Runtime.h"
#include "previews/PreviewCache.h"
#include "settings/KeyboardShortcut.h"
#include "switching/ApplicationCatalog.h"

namespace vorsett {

class ProgramSwitcher::Interception final : public ShortcutInterception {
  public:
    explicit Interception(std::shared_ptr<ShortcutInterceptor> interceptor)
        : interceptor_(std::move(interceptor)) {}

    bool start() override { return interceptor_->start(); }
    void stop() override { interceptor_->stop(); }
    bool hasEventTap() const override { return interceptor_->isRunning(); }
    void refreshSecureInputState() override { interceptor_->refreshSecureInputState(); }
    void reloadShortcuts() override { interceptor_->reloadShortcuts(); }
    ShortcutStateMachine::Phase phase() const { return interceptor_->phase(); }
    void routeShortcutCapture(ShortcutCapture capture) override {
        if (capture) {
            interceptor_->setShortcutCaptureHandler(std::move(capture));
        } else {
            interceptor_->clearShortcutCapture();
        }
    }

  private:
    std::shared_ptr<ShortcutInterceptor> interceptor_;
};

ProgramSwitcher::ProgramSwitcher(Dependencies dependencies)
    : dependencies_(std::move(dependencies)), store_(std::make_shared<MRUStore>()) {}

ProgramSwitcher::~ProgramSwitcher() = default;

const std::shared_ptr<WindowTracker>& ProgramSwitcher::tracker() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!tracker_) {
        WindowTracker::Settings trackerSettings =
            applicationTrackerSettings(dependencies_.settings, dependencies_.permissions,
                                       dependencies_.screenRecordingPermissionAtLaunch);
        WindowTracker::Environment environment;
        environment.privateBridge =
            std::make_shared<PrivateAPIBridge>(Installed<PrivateFunctions>::get().resolve());
        environment.sessionReportsScreenLocked = dependencies_.screenIsLocked;
        ApplicationIntegrations::Configuration integrations;
        integrations.safariProfileStorage = SafariProfileStorage::over(dependencies_.settings);
        if (dependencies_.imageDecoder) {
            integrations.slackIconSource =
                ApplicationIntegrations::standardSlackIcons(dependencies_.imageDecoder);
        }
        environment.integrations =
            std::make_shared<ApplicationIntegrations>(std::move(integrations));
        tracker_ = WindowTracker::make(store_, std::move(trackerSettings), std::move(environment));
    }
    return tracker_;
}

bool ProgramSwitcher::isActivatingWindow() const {
    return activator_ && activator_->hasRequestsInFlight();
}

bool ProgramSwitcher::hasSwitchUnderWay() const {
    VORSETT_ASSERT_MAIN_QUEUE();
    using Kind = ShortcutStateMachine::Phase::Kind;
    if (interception_) {
        const Kind phase = interception_->phase().kind;
        if (phase == Kind::pending || phase == Kind::preparing || phase == Kind::preparingSearch) {
            return true;
        }
    }
    return (panelController_ && panelController_->isPreparing()) || isActivatingWindow();
}

const std::shared_ptr<ApplicationCatalog>& ProgramSwitcher::applicationCatalog() {
    if (!catalog_) {
        catalog_ = std::make_shared<ApplicationCatalog>(
            runtime().makeQueue("app.quorvell.Vorsett.application-catalog",
                                QualityOfService::utility),
            dependencies_.applicationRoots, ApplicationCatalog::Clock(),
            dependencies_.applicationIconLoader);
    }
    return catalog_;
}

const std::shared_ptr<SwitcherPanelController>& ProgramSwitcher::panelController() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!panelController_) {
        if (!activator_) {
            WindowActivator::Configuration activation;
            activation.system = std::make_shared<MacWindowActivationSystem>(
                std::make_shared<PrivateAPIBridge>(Installed<PrivateFunctions>::get().resolve()));
            activator_ = WindowActivator::make(withIntegrationRoutes(std::move(activation)));
        }
        SwitcherPanelController::Dependencies dependencies;
        dependencies.tracker = tracker();
        dependencies.activator = activator_;
        dependencies.previewCache = dependencies_.previewCache;
        dependencies.settings = dependencies_.settings;
        dependencies.permissions = dependencies_.permissions;
        dependencies.applicationCatalog = applicationCatalog();
        dependencies.settingsRequested = dependencies_.settingsRequested;
        dependencies.quitRequested = dependencies_.quitRequested;
        dependencies.applicationOpenDidFail = dependencies_.applicationOpenDidFail;
        dependencies.applicationMenu = dependencies_.applicationMenu;
        dependencies.hiddenSurfaceReleaseDelay = 10;
        dependencies.surfaceFactory = dependencies_.surfaceFactory;
        dependencies.screens = dependencies_.screens;
        dependencies.eventMonitors = dependencies_.eventMonitors;
        panelController_ = SwitcherPanelController::make(std::move(dependencies));
        if (dependencies_.switchDidActivate) {
            panelController_->setSwitchDidActivate(dependencies_.switchDidActivate);
        }
    }
    return panelController_;
}

ShortcutInterception& ProgramSwitcher::interceptor() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!interception_) {
        std::shared_ptr<SwitcherPanelController> controller = panelController();
        auto suspension = SystemHotKeySuspension::overPrivateFunctions(
            Installed<PrivateFunctions>::get().resolve(), dependencies_.defaults);
        // Hot keys an earlier run left suspended (it crashed, or was killed)
        // are the user's again before this run decides what to suspend.
        suspension->restoreSuspendedHotKeys();
        interception_ = std::make_unique<Interception>(ShortcutInterceptor::make({
            controller,
            dependencies_.settings,
            nullptr,
            nullptr,
            [](std::int64_t keyCode) { return KeyboardShortcut::keyLabelForKeyCode(keyCode); },
            suspension,
            dependencies_.secureInputEnabled,
            dependencies_.screenIsLocked,
        }));
    }
    return *interception_;
}

ShortcutInterception* ProgramSwitcher::existingInterceptor() {
    return interception_.get();
}

void ProgramSwitcher::startTracking() {
    tracker()->startTracking();
}

void ProgramSwitcher::stopTracking() {
    if (tracker_) {
        tracker_->stopTracking();
    }
}

void ProgramSwitcher::restartAccessibilityTracking() {
    tracker()->restartAccessibilityTracking();
}

void ProgramSwitcher::invalidateInventory() {
    tracker()->invalidateInventory();
}

void ProgramSwitcher::preloadApplicationCatalog() {
    applicationCatalog()->preload();
}

void ProgramSwitcher::installedApplicationsChanged() {
    applicationCatalog()->installedApplicationsChanged();
}

}  // namespace vorsett
