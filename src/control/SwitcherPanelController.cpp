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

bool SwitchRecord::isBeyondCommandTabFor(const WindowModel& target,
                                         const std::vector<WindowModel>& windows) {
    if (target.destinationKind != WindowDestinationKind::window) {
        return true;
    }
    for (const WindowModel& window : windows) {
        if (window.identity.processIdentifier != target.identity.processIdentifier ||
            window.destinationKind != WindowDestinationKind::window) {
            continue;
        }
        // The first plain window of the process is its most recent one.
        if (window.identity.windowIdentifier != target.identity.windowIdentifier) {
            return true;
        }
        return window.identity.accessibilityIdentifier != target.identity.accessibilityIdentifier;
    }
    return false;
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
    : tracker_(std::move(dependencies.tracker)),
      activator_(std::move(dependencies.activator)),
      previewCache_(std::move(dependencies.previewCache)),
      settings_(std::move(dependencies.settings)),
      permissions_(std::move(dependencies.permissions)),
      applicationCatalog_(std::move(dependencies.applicationCatalog)),
      runningApplicationDiscovery_(std::move(dependencies.runningApplicationDiscovery)),
      settingsRequested_(std::move(dependencies.settingsRequested)),
      applicationMenu_(std::move(dependencies.applicationMenu)),
      snapshotPreparation_(std::move(dependencies.snapshotPreparation)),
      surfaceFactory_(std::move(dependencies.surfaceFactory)),
      screens_(std::move(dependencies.screens)),
      eventMonitors_(std::move(dependencies.eventMonitors)),
      hiddenSurfaceReleaseDelay_(dependencies.hiddenSurfaceReleaseDelay) {
    assert(tracker_ && activator_ && previewCache_ && settings_ && permissions_ &&
           applicationCatalog_ && surfaceFactory_ && screens_ && eventMonitors_ &&
           "the controller needs every service");
    if (!runningApplicationDiscovery_) {
        runningApplicationDiscovery_ = [](const std::vector<WindowRecord>& windows) {
            return ApplicationCatalog::snapshotRunningApplications(windows);
        };
    }
    if (!snapshotPreparation_) {
        snapshotPreparation_ =
            [tracker = std::weak_ptr<WindowTracker>(tracker_)](std::function<void()> completion) {
                if (auto strong = tracker.lock()) {
                    strong->requestSwitchSnapshot(std::move(completion));
                }
            };
    }
}

void SwitcherPanelController::install() {
    VORSETT_ASSERT_MAIN_QUEUE();
    primarySurface_ = makePanelSurface(comfortable());
    connectContentView(primarySurface_);

    installInventoryChangeHandler();

    std::weak_ptr<SwitcherPanelController> weakSelf = weak_from_this();
    Workspace& workspace = Installed<Workspace>::get();
    screenParametersObserver_ = workspace.defaultNotificationCenter().addObserver(
        ApplicationNotification::didChangeScreenParameters, [weakSelf](const Notification&) {
            if (auto controller = weakSelf.lock()) {
                controller->screenParametersDidChange();
            }
        });
    accessibilityOptionsObserver_ = workspace.workspaceNotificationCenter().addObserver(
        WorkspaceNotification::accessibilityDisplayOptionsDidChange,
        [weakSelf](const Notification&) {
            if (auto controller = weakSelf.lock()) {
                controller->appearanceDidChange();
            }
        });
    systemColorsObserver_ = workspace.defaultNotificationCenter().addObserver(
        ApplicationNotification::systemColorsDidChange, [weakSelf](const Notification&) {
            if (auto controller = weakSelf.lock()) {
                controller->appearanceDidChange();
            }
        });
}

SwitcherPanelController::~SwitcherPanelController() {
    if (Installed<Workspace>::isInstalled()) {
        Workspace& workspace = Installed<Workspace>::get();
        if (screenParametersObserver_) {
            workspace.defaultNotificationCenter().removeObserver(*screenParametersObserver_);
        }
        if (accessibilityOptionsObserver_) {
            workspace.workspaceNotificationCenter().removeObserver(*accessibilityOptionsObserver_);
        }
        if (systemColorsObserver_) {
            workspace.defaultNotificationCenter().removeObserver(*systemColorsObserver_);
        }
    }
    if (snapshotAgeTimer_) {
        snapshotAgeTimer_->cancel();
    }
    if (pendingSurfaceRelease_) {
        pendingSurfaceRelease_->cancel();
    }
}

// ---- Panel surfaces and screens ----------------------------------------------------

std::shared_ptr<PanelSurface> SwitcherPanelController::makePanelSurface(bool comfortable) {
    VORSETT_ASSERT_MAIN_QUEUE();
    // Sized for the default geometry with its preview; a session re-frames it.
    const Density density = comfortable ? Density::comfortable : Density::compact;
    const Size size = OverlayPlacement::panelSize(
        ResolvedOverlayGeometry::resolved(OverlayGeometry{}, density), density, true);
    return surfaceFactory_->makePanelSurface(comfortable, size);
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
        liveGeometry_.value_or(settings_->overlayGeometry()), liveRowsHeight_,
        comfortable ? Density::comfortable : Density::compact, showsPreview, visibleSize);
}

Size SwitcherPanelController::panelSizeFor(const ResolvedOverlayGeometry& geometry,
                                           bool comfortable, bool showsPreview) {
    return OverlayPlacement::panelSize(
        geometry, comfortable ? Density::comfortable : Density::compact, showsPreview);
}

std::optional<Screen> SwitcherPanelController::mainDisplayScreen() const {
    // The screens port lists the main (menu-bar) display first.
    std::vector<Screen> screens = screens_->screens();
    if (screens.empty()) {
        return std::nullopt;
    }
    return screens.front();
}

std::optional<std::uint32_t> SwitcherPanelController::displayIdentifier(const Screen& screen) {
    return screen.displayIdentifier;
}

std::vector<std::uint32_t> SwitcherPanelController::orderedDisplayIdentifiers(
    const std::vector<DisplayRecord>& records, std::optional<std::uint32_t> preferring) {
    std::vector<std::uint32_t> result;
    const bool preferredIsKnown =
        preferring && std::any_of(records.begin(), records.end(), [&](const DisplayRecord& r) {
            return r.identifier == *preferring;
        });
    if (preferredIsKnown) {
        result.push_back(*preferring);
    }
    for (const DisplayRecord& record : records) {
        if (!preferredIsKnown || record.identifier != *preferring) {
            result.push_back(record.identifier);
        }
    }
    return result;
}

std::optional<Screen> SwitcherPanelController::screenUnderPointer() const {
    std::optional<Point> pointer = eventMonitors_->pointerLocation();
    if (!pointer) {
        return std::nullopt;
    }
    for (const Screen& screen : screens_->screens()) {
        if (screen.frame.contains(*pointer)) {
            return screen;
        }
    }
    return std::nullopt;
}

bool SwitcherPanelController::treeSectionStarts(int index, const SwitchSession& session) const {
    if (!session.showsTree()) {
        return false;
    }
    const auto& sections = session.sections();
    return std::any_of(sections.begin(), sections.end(), [&](const SwitchTargetSection& section) {
        return section.startIndex == index;
    });
}

// ---- Small shared rules ---------------------------------------------------------

bool SwitcherPanelController::comfortable() const {
    return settings_->density() != Density::compact;
}

bool SwitcherPanelController::previewsShown() const {
    return settings_->defaults().boolForKey(AppSettings::Key::previewsEnabled) &&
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
    return isDraggingOverlay_;
}

bool SwitcherPanelController::primaryPanelIsVisible() const {
    VORSETT_ASSERT_MAIN_QUEUE();
    return primarySurface_->isVisible();
}

bool SwitcherPanelController::primaryPanelIsKeyWindow() const {
    VORSETT_ASSERT_MAIN_QUEUE();
    return primarySurface_->isKeyWindow();
}

// ---- The overlay's own shortcuts ------------------------------------------------------

void SwitcherPanelController::setOverlaySearchShortcut(const KeyboardShortcut& shortcut) {
    VORSETT_ASSERT_MAIN_QUEUE();
    overlaySearchShortcut_ = shortcut;
}

void SwitcherPanelController::setOverlayRowsShortcut(
    const std::optional<KeyboardShortcut>& shortcut) {
    VORSETT_ASSERT_MAIN_QUEUE();
    overlayRowsShortcut_ = shortcut;
}

void SwitcherPanelController::setOverlayGroupToggleShortcut(
    const std::optional<KeyboardShortcut>& shortcut) {
    VORSETT_ASSERT_MAIN_QUEUE();
    overlayGroupToggleShortcut_ = shortcut;
}

// ---- Callbacks --------------------------------------------------------------------------

void SwitcherPanelController::setSessionDidPresent(std::function<void()> callback) {
    sessionDidPresent_ = std::move(callback);
}
void SwitcherPanelController::setShortcutSessionIsActive(std::function<bool()> callback) {
    shortcutSessionIsActive_ = std::move(callback);
}
void SwitcherPanelController::setSessionDidEnd(std::function<void()> callback) {
    sessionDidEnd_ = std::move(callback);
}
void SwitcherPanelController::setSearchDidBegin(std::function<void()> callback) {
    searchDidBegin_ = std::move(callback);
}
void SwitcherPanelController::setRowsDidCycle(std::function<void()> callback) {
    rowsDidCycle_ = std::move(callback);
}
void SwitcherPanelController::setSearchFieldDidFocus(std::function<void()> callback) {
    searchFieldDidFocus_ = std::move(callback);
}
std::function<void()> SwitcherPanelController::sessionDidEnd() const {
    return sessionDidEnd_;
}
std::function<void()> SwitcherPanelController::settingsRequested() const {
    return settingsRequested_;
}
void SwitcherPanelController::setOverlayOpenDidEnd(
    std::function<void(OverlayOpenOutcome, double)> callback) {
    overlayOpenDidEnd_ = std::move(callback);
}
void SwitcherPanelController::setSwitchDidActivate(
    std::function<void(const SwitchRecord&)> callback) {
    switchDidActivate_ = std::move(callback);
}

// ---- Overrides of the mock-up mode --------------------------------------------------------

void SwitcherPanelController::setAppearanceEnvironmentForMockup(
    std::optional<OverlayAppearanceEnvironment> value) {
    appearanceEnvironmentForMockup_ = std::move(value);
}
void SwitcherPanelController::setGroupsTabsByWindowForMockup(std::optional<bool> value) {
    groupsTabsByWindowForMockup_ = value;
}
void SwitcherPanelController::setPreviewFooterStateForMockup(
    std::optional<PreviewFooterState> value) {
    previewFooterStateForMockup_ = value;
}
void SwitcherPanelController::setPreviewSnapshotAgeForMockup(std::optional<double> value) {
    previewSnapshotAgeForMockup_ = value;
}

}  // namespace vorsett
