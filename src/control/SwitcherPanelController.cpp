// The panel controller's construction, its panel surfaces and screens, and the
// small accessors through which the shortcut interceptor reads and sets it.

#include "control/SwitcherPanelController.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <unordered_set>

#include "control/OverlayPlacement.h"
#include "control/WindowActivator.h"
#include "inventory/WindowTracker.h"
#include "overlay/theme/OverlayLayout.h"
#include "platform/Confinement.h"
#include "platform/Installed.h"
#include "platform/Workspace.h"
#include "previews/PreviewCache.h"
#include "switching/ApplicationCatalog.h"

namespace vorsett {

namespace {

constexpr std::array<std::pair<OverlayOpenOutcome, std::string_view>, 6> outcomeRawValues{{
    {OverlayOpenOutcome::presented, "presented"},
    {OverlayOpenOutcome::closedBeforePresentation, "closedBeforePresentation"},
    {OverlayOpenOutcome::noTargets, "noTargets"},
    {OverlayOpenOutcome::resolvedBeforePresentation, "resolvedBeforePresentation"},
    {OverlayOpenOutcome::hiddenAfterShortcutEnded, "hiddenAfterShortcutEnded"},
    {OverlayOpenOutcome::superseded, "superseded"},
}};

}  // namespace

std::string_view overlayOpenOutcomeRawValue(OverlayOpenOutcome outcome) {
    for (const auto& [value, raw] : outcomeRawValues) {
        if (value == outcome) {
            return raw;
        }
    }
    assert(false && "every outcome has a raw value");
    return {};
}

std::optional<OverlayOpenOutcome> overlayOpenOutcomeFromRawValue(std::string_view raw) {
    for (const auto& [value, name] : outcomeRawValues) {
        if (name == raw) {
            return value;
        }
    }
    return std::nullopt;
}

// ---- Construction -----------------------------------------------------------

std::shared_ptr<SwitcherPanelController> SwitcherPanelController::make(Dependencies dependencies) {
    VORSETT_ASSERT_MAIN_QUEUE();
    std::shared_ptr<SwitcherPanelController> controller(
        new SwitcherPanelController(std::move(dependencies)));
    controller->install();
    return controller;
}

SwitcherPanelController::SwitcherPanelController(Dependencies dependencies)
    : services_(std::move(dependencies)), monitors_(std::move(services_.eventMonitors)) {
    assert(services_.tracker && services_.activator && services_.previewCache &&
           services_.settings && services_.permissions && services_.applicationCatalog &&
           services_.surfaceFactory && services_.screens && "the controller needs every service");
    if (!services_.runningApplicationDiscovery) {
        services_.runningApplicationDiscovery = [](const std::vector<WindowRecord>& windows) {
            return ApplicationCatalog::snapshotRunningApplications(windows);
        };
    }
    if (!services_.snapshotPreparation) {
        services_.snapshotPreparation = [tracker = std::weak_ptr<WindowTracker>(services_.tracker)](
                                            std::function<void()> completion) {
            if (auto strong = tracker.lock()) {
                strong->requestSwitchSnapshot(std::move(completion));
            }
        };
    }
}

void SwitcherPanelController::install() {
    VORSETT_ASSERT_MAIN_QUEUE();
    panels_ = std::make_unique<PanelSet>(makePanelSurface(comfortable()),
                                         services_.hiddenSurfaceReleaseDelay);
    connectContentView(panels_->primary());

    installInventoryChangeHandler();

    std::weak_ptr<SwitcherPanelController> weakSelf = weak_from_this();
    Workspace& workspace = Installed<Workspace>::get();
    observers_.screenParameters = workspace.defaultNotificationCenter().addObserver(
        ApplicationNotification::didChangeScreenParameters, [weakSelf](const Notification&) {
            if (auto controller = weakSelf.lock()) {
                controller->screenParametersDidChange();
            }
        });
    observers_.accessibilityOptions = workspace.workspaceNotificationCenter().addObserver(
        WorkspaceNotification::accessibilityDisplayOptionsDidChange,
        [weakSelf](const Notification&) {
            if (auto controller = weakSelf.lock()) {
                controller->appearanceDidChange();
            }
        });
    observers_.systemColors = workspace.defaultNotificationCenter().addObserver(
        ApplicationNotification::systemColorsDidChange, [weakSelf](const Notification&) {
            if (auto controller = weakSelf.lock()) {
                controller->appearanceDidChange();
            }
        });
    for (const char* name :
         {WorkspaceNotification::didLaunchApplication,
          WorkspaceNotification::didTerminateApplication,
          WorkspaceNotification::didActivateApplication,
          WorkspaceNotification::didDeactivateApplication,
          WorkspaceNotification::didHideApplication, WorkspaceNotification::didUnhideApplication}) {
        observers_.runningApplications.push_back(
            workspace.workspaceNotificationCenter().addObserver(
                name, [weakSelf](const Notification&) {
                    if (auto controller = weakSelf.lock()) {
                        controller->workspaceRevision_ += 1;
                    }
                }));
    }
}

SwitcherPanelController::~SwitcherPanelController() {
    // Its panels are widgets, and only the main thread may destroy those: a
    // closure on a worker must never be the controller's last owner.
    if (Installed<Runtime>::isInstalled()) {
        VORSETT_ASSERT_MAIN_QUEUE();
    }
    if (Installed<Workspace>::isInstalled()) {
        Workspace& workspace = Installed<Workspace>::get();
        if (observers_.screenParameters) {
            workspace.defaultNotificationCenter().removeObserver(*observers_.screenParameters);
        }
        if (observers_.accessibilityOptions) {
            workspace.workspaceNotificationCenter().removeObserver(
                *observers_.accessibilityOptions);
        }
        if (observers_.systemColors) {
            workspace.defaultNotificationCenter().removeObserver(*observers_.systemColors);
        }
        for (const NotificationToken& token : observers_.runningApplications) {
            workspace.workspaceNotificationCenter().removeObserver(token);
        }
    }
    if (snapshotAgeTimer_) {
        snapshotAgeTimer_->cancel();
    }
}

// ---- Panel surfaces and screens ----------------------------------------------------

std::shared_ptr<PanelSurface> SwitcherPanelController::makePanelSurface(bool comfortable) {
    VORSETT_ASSERT_MAIN_QUEUE();
    // Sized for the default geometry with its preview; a session re-frames it.
    const Density density = comfortable ? Density::comfortable : Density::compact;
    const Size size = OverlayPlacement::panelSize(
        ResolvedOverlayGeometry::resolved(OverlayGeometry{}, density), density, true);
    return services_.surfaceFactory->makePanelSurface(comfortable, size);
}

Rect SwitcherPanelController::placedPanelFrame(Size panelSize, const Rect& visibleFrame,
                                               double verticalOffset) {
    return OverlayPlacement::panelFrame(visibleFrame, panelSize, verticalOffset);
}

ResolvedOverlayGeometry SwitcherPanelController::geometryFittedTo(
    const std::optional<Screen>& screen, bool comfortable, bool showsPreview) const {
    std::optional<Size> visibleSize;
    if (screen) {
        visibleSize = screen->visibleFrame.size;
    }
    return OverlayPlacement::fittedGeometry(
        drag_.liveGeometry().value_or(services_.settings->overlayGeometry()),
        drag_.liveRowsHeight(), comfortable ? Density::comfortable : Density::compact, showsPreview,
        visibleSize);
}

Size SwitcherPanelController::panelSizeFor(const ResolvedOverlayGeometry& geometry,
                                           bool comfortable, bool showsPreview) {
    return OverlayPlacement::panelSize(
        geometry, comfortable ? Density::comfortable : Density::compact, showsPreview);
}

std::optional<Screen> SwitcherPanelController::mainDisplayScreen() const {
    // The screens port lists the main (menu-bar) display first.
    std::vector<Screen> screens = services_.screens->screens();
    if (screens.empty()) {
        return std::nullopt;
    }
    return screens.front();
}

std::optional<std::uint32_t> SwitcherPanelController::displayIdentifier(const Screen& screen) {
    return screen.displayIdentifier;
}

std::optional<Screen> SwitcherPanelController::screenUnderPointer() const {
    std::optional<Point> pointer = monitors_.events().pointerLocation();
    if (!pointer) {
        return std::nullopt;
    }
    for (const Screen& screen : services_.screens->screens()) {
        if (screen.frame.contains(*pointer)) {
            return screen;
        }
    }
    return std::nullopt;
}

// ---- Small shared rules ---------------------------------------------------------

bool SwitcherPanelController::comfortable() const {
    return services_.settings->density() != Density::compact;
}

bool SwitcherPanelController::previewsShown() const {
    return services_.settings->defaults().boolForKey(AppSettings::Key::previewsEnabled) &&
           sessionHasScreenRecordingPermission_;
}

const WindowListViewport* SwitcherPanelController::ScopeViewports::find(
    const SwitchScope& scope) const {
    for (const auto& [key, viewport] : entries_) {
        if (key == scope) {
            return &viewport;
        }
    }
    return nullptr;
}

void SwitcherPanelController::ScopeViewports::set(const SwitchScope& scope,
                                                  const WindowListViewport& viewport) {
    for (auto& [key, stored] : entries_) {
        if (key == scope) {
            stored = viewport;
            return;
        }
    }
    entries_.emplace_back(scope, viewport);
}

// ---- The open session, as the interceptor asks about it -----------------------------

bool SwitcherPanelController::hasSession() const {
    VORSETT_ASSERT_MAIN_QUEUE();
    return session_.has_value();
}

std::size_t SwitcherPanelController::sessionTargetCount() const {
    VORSETT_ASSERT_MAIN_QUEUE();
    return session_ ? session_->targets().size() : 0;
}

int SwitcherPanelController::sessionSelectedIndex() const {
    VORSETT_ASSERT_MAIN_QUEUE();
    return session_ ? session_->selectedIndex() : 0;
}

void SwitcherPanelController::selectSessionTarget(int index) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!session_) {
        return;
    }
    session_->setHoveredIndex(std::nullopt);
    session_->clearApplicationKeyMemory();
    session_->setSelectedIndex(index);
}

void SwitcherPanelController::clearSessionHoveredIndex() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (session_) {
        session_->setHoveredIndex(std::nullopt);
    }
}

void SwitcherPanelController::setModifierReleaseCanCommit(bool canCommit) {
    VORSETT_ASSERT_MAIN_QUEUE();
    modifierReleaseCanCommit_ = canCommit;
}

void SwitcherPanelController::setOutsideClickMonitoringHoldsSessionOpen(bool holds) {
    VORSETT_ASSERT_MAIN_QUEUE();
    outsideClickMonitoringHoldsSessionOpen_ = holds;
}

bool SwitcherPanelController::isDraggingOverlay() const {
    VORSETT_ASSERT_MAIN_QUEUE();
    return drag_.isDragging();
}

bool SwitcherPanelController::primaryPanelIsVisible() const {
    VORSETT_ASSERT_MAIN_QUEUE();
    return panels_->primary()->isVisible();
}

bool SwitcherPanelController::primaryPanelIsKeyWindow() const {
    VORSETT_ASSERT_MAIN_QUEUE();
    return panels_->primary()->isKeyWindow();
}

// ---- The overlay's own shortcuts ------------------------------------------------------

void SwitcherPanelController::setOverlaySearchShortcut(const KeyboardShortcut& shortcut) {
    VORSETT_ASSERT_MAIN_QUEUE();
    keys_.search = shortcut;
}

void SwitcherPanelController::setOverlayRowsShortcut(
    const std::optional<KeyboardShortcut>& shortcut) {
    VORSETT_ASSERT_MAIN_QUEUE();
    keys_.rows = shortcut;
}

void SwitcherPanelController::setOverlayGroupToggleShortcut(
    const std::optional<KeyboardShortcut>& shortcut) {
    VORSETT_ASSERT_MAIN_QUEUE();
    keys_.groupToggle = shortcut;
}

// ---- Callbacks --------------------------------------------------------------------------

void SwitcherPanelController::setSessionDidPresent(std::function<void()> callback) {
    callbacks_.sessionDidPresent = std::move(callback);
}
void SwitcherPanelController::setShortcutSessionIsActive(std::function<bool()> callback) {
    callbacks_.shortcutSessionIsActive = std::move(callback);
}
void SwitcherPanelController::setSessionDidEnd(std::function<void()> callback) {
    callbacks_.sessionDidEnd = std::move(callback);
}
void SwitcherPanelController::setSearchDidBegin(std::function<void()> callback) {
    callbacks_.searchDidBegin = std::move(callback);
}
void SwitcherPanelController::setSearchDidConfirm(std::function<void()> callback) {
    callbacks_.searchDidConfirm = std::move(callback);
}
void SwitcherPanelController::setRowsDidCycle(std::function<void()> callback) {
    callbacks_.rowsDidCycle = std::move(callback);
}
void SwitcherPanelController::setApplicationMenuDidChange(std::function<void(bool)> callback) {
    callbacks_.applicationMenuDidChange = std::move(callback);
}
void SwitcherPanelController::setSearchFieldDidFocus(std::function<void()> callback) {
    callbacks_.searchFieldDidFocus = std::move(callback);
}
std::function<void()> SwitcherPanelController::sessionDidEnd() const {
    return callbacks_.sessionDidEnd;
}
std::function<void()> SwitcherPanelController::settingsRequested() const {
    return services_.settingsRequested;
}

std::function<void()> SwitcherPanelController::quitRequested() const {
    return services_.quitRequested;
}
void SwitcherPanelController::setOverlayOpenDidEnd(
    std::function<void(OverlayOpenOutcome, double)> callback) {
    callbacks_.overlayOpenDidEnd = std::move(callback);
}
void SwitcherPanelController::setSwitchDidActivate(
    std::function<void(const SwitchRecord&)> callback) {
    callbacks_.switchDidActivate = std::move(callback);
}

// ---- Overrides of the mock-up mode --------------------------------------------------------

void SwitcherPanelController::setAppearanceEnvironmentForMockup(
    std::optional<OverlayAppearanceEnvironment> value) {
    mockup_.appearanceEnvironment = std::move(value);
}
void SwitcherPanelController::setGroupsTabsByWindowForMockup(std::optional<bool> value) {
    mockup_.groupsTabsByWindow = value;
}
void SwitcherPanelController::setPreviewFooterStateForMockup(
    std::optional<PreviewFooterState> value) {
    mockup_.previewFooterState = value;
}
void SwitcherPanelController::setPreviewSnapshotAgeForMockup(std::optional<double> value) {
    mockup_.previewSnapshotAge = value;
}

}  // namespace vorsett
