// Opening the overlay: the snapshot preparation that must finish first, the
// panels placed invisibly on the other displays meanwhile, the measured open
// request, and the start of the session that either presents the overlay or
// resolves it without showing anything.

#include <fmt/format.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <iterator>

#include "control/OverlayPlacement.h"
#include "control/SwitcherPanelController.h"
#include "inventory/WindowTracker.h"
#include "platform/Confinement.h"
#include "platform/Installed.h"
#include "platform/Workspace.h"
#include "previews/PreviewCache.h"

namespace vorsett {

// ---- Preparation -----------------------------------------------------------------

void SwitcherPanelController::prepare() {
    VORSETT_ASSERT_MAIN_QUEUE();
    prewarmSurfaces();
    if (preparationIsRunning_ || preparationIsReady_) {
        return;
    }
    preparationGeneration_ += 1;
    preparationIsRunning_ = true;
    const std::int64_t generation = preparationGeneration_;
    snapshotPreparation_([weakSelf = weak_from_this(), generation] {
        if (auto controller = weakSelf.lock()) {
            controller->preparationDidFinish(generation);
        }
    });
}

bool SwitcherPanelController::preparationIsReady() const {
    VORSETT_ASSERT_MAIN_QUEUE();
    return preparationIsReady_;
}

void SwitcherPanelController::setPreparationIsReady(bool ready) {
    VORSETT_ASSERT_MAIN_QUEUE();
    assert(!(ready && preparationIsRunning_) && "a running preparation is not ready");
    preparationIsReady_ = ready && !preparationIsRunning_;
}

void SwitcherPanelController::addPreparationCallback(std::function<void()> callback) {
    VORSETT_ASSERT_MAIN_QUEUE();
    preparationCallbacks_.push_back(std::move(callback));
}

void SwitcherPanelController::preparationDidFinish(std::int64_t generation) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (generation != preparationGeneration_) {
        return;
    }
    preparationIsRunning_ = false;
    std::vector<std::function<void()>> callbacks = std::move(preparationCallbacks_);
    preparationCallbacks_.clear();
    // A preparation serves the work that waited for it or, when nothing
    // waited, the next request; never both.
    preparationIsReady_ = callbacks.empty();
    for (auto& callback : callbacks) {
        callback();
    }
}

// ---- The measured open request ------------------------------------------------------

void SwitcherPanelController::requestOverlayOpen(SwitchDirection direction) {
    VORSETT_ASSERT_MAIN_QUEUE();
    finishOverlayOpen(OverlayOpenOutcome::superseded);
    SignpostLog& signposts = SignpostLog::pointsOfInterest();
    const SignpostID signpost = signposts.makeSignpostID();
    signposts.beginInterval("OverlayOpen", signpost);
    overlayOpen_ = OverlayOpen{signpost, runtime().uptime()};
    if (preparationIsReady_) {
        preparationIsReady_ = false;
        startSession(direction);
        return;
    }
    preparationCallbacks_.push_back([weakSelf = weak_from_this(), direction] {
        if (auto controller = weakSelf.lock()) {
            controller->startSession(direction);
        }
    });
    prepare();
}

void SwitcherPanelController::finishOverlayOpen(OverlayOpenOutcome outcome) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!overlayOpen_) {
        return;
    }
    const OverlayOpen open = *overlayOpen_;
    overlayOpen_.reset();
    SignpostLog::pointsOfInterest().endInterval("OverlayOpen", open.signpost,
                                                overlayOpenOutcomeRawValue(outcome));
    const double elapsed = runtime().uptime() - open.requestedAt;
    if (outcome == OverlayOpenOutcome::presented) {
        switchLog_.log(fmt::format("Overlay frame presented {} ms after the open request",
                                   static_cast<long>(elapsed * 1000)));
    }
    if (overlayOpenDidEnd_) {
        auto callback = overlayOpenDidEnd_;
        callback(outcome, elapsed);
    }
}

void SwitcherPanelController::overlayFramePresented() {
    VORSETT_ASSERT_MAIN_QUEUE();
    SignpostLog::pointsOfInterest().emitEvent("OverlayFramePresented");
    if (overlayDisplayLink_) {
        overlayDisplayLink_->invalidate();
        overlayDisplayLink_.reset();
    }
    finishOverlayOpen(OverlayOpenOutcome::presented);
}

void SwitcherPanelController::filterToFrontmostApplication() {
    VORSETT_ASSERT_MAIN_QUEUE();
    std::optional<RunningApplication> frontmost =
        Installed<Workspace>::get().frontmostApplication();
    // An application without a bundle identifier still narrows the next
    // session: to nothing it can match, rather than to everything.
    applicationFilter_ =
        frontmost && frontmost->bundleIdentifier ? *frontmost->bundleIdentifier : std::string();
    applicationFilterTitle_ = frontmost ? frontmost->localizedName : std::nullopt;
}

// ---- Panels of the other displays -------------------------------------------------------

void SwitcherPanelController::prewarmSurfaces() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (pendingSurfaceRelease_) {
        pendingSurfaceRelease_->cancel();
        pendingSurfaceRelease_.reset();
    }
    const std::vector<Screen> screens = screens_->screens();
    if (session_ || settings_->displayVisibility() != AppSettings::DisplayVisibility::allDisplays ||
        screens.size() < 2) {
        return;
    }
    std::vector<std::uint32_t> identifiers;
    for (const Screen& screen : screens) {
        if (std::optional<std::uint32_t> identifier = displayIdentifier(screen)) {
            identifiers.push_back(*identifier);
        }
    }
    std::erase_if(additionalSurfaces_, [&](const auto& entry) {
        return std::find(identifiers.begin(), identifiers.end(), entry.first) == identifiers.end();
    });
    std::optional<std::uint32_t> primaryDisplay;
    if (std::optional<Screen> main = mainDisplayScreen(); main && displayIdentifier(*main)) {
        primaryDisplay = displayIdentifier(*main);
    } else if (!identifiers.empty()) {
        primaryDisplay = identifiers.front();
    }
    const bool isComfortable = comfortable();
    const bool showsPreview = settings_->defaults().boolForKey(AppSettings::Key::previewsEnabled) &&
                              permissions_->isScreenRecordingGranted();
    for (const Screen& screen : screens) {
        std::optional<std::uint32_t> identifier = displayIdentifier(screen);
        if (!identifier || identifier == primaryDisplay ||
            additionalSurfaces_.contains(*identifier)) {
            continue;
        }
        std::shared_ptr<PanelSurface> surface = makePanelSurface(isComfortable);
        connectContentView(surface);
        const ResolvedOverlayGeometry geometry =
            geometryFittedTo(screen, isComfortable, showsPreview);
        surface->setFrame(placedPanelFrame(panelSizeFor(geometry, isComfortable, showsPreview),
                                           screen.visibleFrame, geometry.verticalOffset));
        surface->displayIfNeeded();
        // Ordered in but invisible and transparent to the pointer, so that
        // showing it later costs no window creation.
        surface->setAlpha(0);
        surface->setIgnoresMouseEvents(true);
        surface->orderFrontRegardless();
        additionalSurfaces_[*identifier] = std::move(surface);
    }
}

void SwitcherPanelController::scheduleSurfaceRelease() {
    VORSETT_ASSERT_MAIN_QUEUE();
    for (const auto& [identifier, surface] : additionalSurfaces_) {
        if (std::find(presentedAdditionalSurfaces_.begin(), presentedAdditionalSurfaces_.end(),
                      surface) == presentedAdditionalSurfaces_.end()) {
            surface->orderOut();
        }
    }
    if (session_ && primarySurface_->isVisible()) {
        return;
    }
    if (pendingSurfaceRelease_) {
        pendingSurfaceRelease_->cancel();
    }
    auto item = std::make_shared<WorkItem>([weakSelf = weak_from_this()] {
        auto controller = weakSelf.lock();
        if (!controller) {
            return;
        }
        controller->pendingSurfaceRelease_.reset();
        if (!controller->session_ && !controller->preparationIsRunning_ &&
            !controller->preparationIsReady_) {
            controller->additionalSurfaces_.clear();
        }
    });
    pendingSurfaceRelease_ = item;
    runtime().mainQueue()->asyncAfter(hiddenSurfaceReleaseDelay_, item);
}

// ---- Session start ------------------------------------------------------------------------

void SwitcherPanelController::reconcileApplicationFilter(const std::vector<WindowRecord>& windows) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!applicationFilter_) {
        return;
    }
    const bool filterHasWindows =
        std::any_of(windows.begin(), windows.end(), [&](const WindowRecord& window) {
            return window->applicationBundleIdentifier == applicationFilter_;
        });
    if (filterHasWindows) {
        return;
    }
    // The filtered application lost its last window: follow the user to the
    // most recently used application that can be named.
    for (const WindowRecord& window : windows) {
        if (window->applicationBundleIdentifier) {
            applicationFilter_ = window->applicationBundleIdentifier;
            applicationFilterTitle_ = window->applicationName;
            return;
        }
    }
}

std::pair<std::vector<WindowRecord>, std::vector<InstalledApplication>>
SwitcherPanelController::sessionInputs() {
    VORSETT_ASSERT_MAIN_QUEUE();
    const auto ordered = tracker_->store()->orderedWindowRecords();
    if (!applicationFilter_) {
        std::vector<WindowRecord> windows(ordered->begin(), ordered->end());
        std::vector<InstalledApplication> applications = runningApplicationDiscovery_(windows);
        return {std::move(windows), std::move(applications)};
    }
    std::vector<WindowRecord> windows;
    std::copy_if(ordered->begin(), ordered->end(), std::back_inserter(windows),
                 [&](const WindowRecord& window) {
                     return window->applicationBundleIdentifier == applicationFilter_;
                 });
    return {std::move(windows), {}};
}

std::optional<SwitchSession> SwitcherPanelController::buildSession(
    SwitchDirection direction, std::vector<WindowRecord> windows,
    std::vector<InstalledApplication> applications) const {
    SwitchSession::Inputs inputs;
    inputs.windows = std::move(windows);
    inputs.runningApplications = std::move(applications);
    if (std::optional<RunningApplication> frontmost =
            Installed<Workspace>::get().frontmostApplication()) {
        inputs.frontmostProcessIdentifier = frontmost->processIdentifier;
    }
    inputs.direction = direction;
    inputs.collapsedBundleIdentifiers = settings_->groupedApplicationBundleIdentifiers();
    if (settings_->defaults().boolForKey(AppSettings::Key::splitsSafariByProfile)) {
        inputs.profileSplitBundleIdentifiers = {"com.apple.Safari"};
    }
    inputs.tabPresentationProvider = [settings = settings_](const std::string& bundleIdentifier) {
        return settings->eligibleWindowTabPresentation(bundleIdentifier);
    };
    inputs.groupsTabsByWindowProvider = [weakSelf = weak_from_this()]() -> std::optional<bool> {
        auto controller = weakSelf.lock();
        return controller ? controller->groupsTabsByWindowForMockup_ : std::nullopt;
    };
    inputs.nonVisibleTargets =
        settings_->defaults().boolForKey(AppSettings::Key::groupsNonVisibleTargets)
            ? SwitchSession::NonVisibleTargets::groupedLast
            : SwitchSession::NonVisibleTargets::mixedByRecency;
    inputs.applicationRecency = tracker_->store()->applicationRecencyList();
    return SwitchSession::make(std::move(inputs));
}

void SwitcherPanelController::startSession(SwitchDirection direction) {
    VORSETT_ASSERT_MAIN_QUEUE();
    reconcileApplicationFilter(*tracker_->store()->orderedWindowRecords());
    auto [windows, applications] = sessionInputs();
    SignpostLog::pointsOfInterest().emitEvent("WindowModelReady");

    std::optional<SwitchSession> built =
        buildSession(direction, std::move(windows), std::move(applications));
    if (!built) {
        switchLog_.log("Session not created: no switch targets");
        finishOverlayOpen(OverlayOpenOutcome::noTargets);
        scheduleSurfaceRelease();
        pendingSessionActions_.clear();
        if (sessionDidEnd_) {
            auto callback = sessionDidEnd_;
            callback();
        }
        return;
    }

    std::optional<SwitchTarget> resolved = resolvePendingTarget(*built);
    if (!resolved && shortcutSessionIsActive_ && !shortcutSessionIsActive_()) {
        // The shortcut was released before anything could be shown and no
        // queued command chose a target: keep the session, unseen, with the
        // queued moves applied.
        finishOverlayOpen(OverlayOpenOutcome::hiddenAfterShortcutEnded);
        scheduleSurfaceRelease();
        for (const PendingSessionAction& action : pendingSessionActions_) {
            if (action.kind == PendingSessionAction::Kind::move) {
                built->moveSelection(action.direction);
            } else if (action.kind == PendingSessionAction::Kind::selectApplication) {
                built->selectApplicationKeyTarget(action.bundleIdentifier);
            }
        }
        pendingSessionActions_.clear();
        session_ = std::move(built);
        modifierReleaseCanCommit_ = true;
        return;
    }
    if (resolved) {
        finishOverlayOpen(OverlayOpenOutcome::resolvedBeforePresentation);
        scheduleSurfaceRelease();
        pendingSessionActions_.clear();
        if (sessionDidEnd_) {
            auto callback = sessionDidEnd_;
            callback();
        }
        handOver(*resolved, false);
        return;
    }

    session_ = std::move(built);
    modifierReleaseCanCommit_ = true;
    applicationKeyLabels_.clear();
    for (const AppSettings::ApplicationKey& entry : settings_->applicationKeys()) {
        if (entry.key) {
            applicationKeyLabels_[entry.application.bundleIdentifier] = entry.key->keyLabel;
        }
    }
    viewportsByScope_.clear();
    viewportBeforeSearch_.reset();
    retainsRailDuringSearch_ = false;
    retainedRailScopeBundleIdentifier_.reset();
    retainedRailScopeTargetIdentity_.reset();
    sessionStartedWithApplicationFilter_ = applicationFilter_.has_value();
    sessionHasScreenRecordingPermission_ = permissions_->isScreenRecordingGranted();
    previewCache_->beginSession();

    const bool isComfortable = comfortable();
    std::optional<WindowModel> anchor;
    if (std::vector<WindowRecord> targets = session_->windowTargets(); !targets.empty()) {
        anchor = *targets.front();
    }
    presentSurfaces(anchor, isComfortable);
    viewport_ = initialViewport(isComfortable);
    scrollSelectionIntoView(*session_, isComfortable);
    requestHighlightedPreview();
    renderSession();

    primarySurface_->setAlpha(1);
    primarySurface_->setIgnoresMouseEvents(false);
    primarySurface_->orderFrontRegardless();
    for (const auto& surface : presentedAdditionalSurfaces_) {
        surface->orderFrontRegardless();
    }
    primarySurface_->makeKeyWindow();
    primarySurface_->makeContentViewFirstResponder();

    if (overlayDisplayLink_) {
        overlayDisplayLink_->invalidate();
    }
    overlayDisplayLink_ = primarySurface_->makeDisplayLink([weakSelf = weak_from_this()] {
        if (auto controller = weakSelf.lock()) {
            controller->overlayFramePresented();
        }
    });
    installPointerFollowMonitors();
    if (sessionDidPresent_) {
        auto callback = sessionDidPresent_;
        callback();
    }
    SignpostLog::pointsOfInterest().emitEvent("OverlayVisible");
    drainSessionActions();
}

WindowListViewport SwitcherPanelController::initialViewport(bool comfortable) {
    VORSETT_ASSERT_MAIN_QUEUE();
    const ResolvedOverlayGeometry geometry = fittedGeometry(comfortable);
    return WindowListViewport{
        geometry.rowCount, 0,
        OverlayPlacement::listHeight(
            geometry, comfortable ? Density::comfortable : Density::compact, previewsShown())};
}

void SwitcherPanelController::installPointerFollowMonitors() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (settings_->displayVisibility() != AppSettings::DisplayVisibility::followMouseCursor ||
        globalMouseMonitor_ || localMouseMonitor_) {
        return;
    }
    auto follow = [weakSelf = weak_from_this()] {
        if (auto controller = weakSelf.lock()) {
            controller->followPointer();
        }
    };
    globalMouseMonitor_ = eventMonitors_->addGlobalPointerMoveMonitor(follow);
    localMouseMonitor_ = eventMonitors_->addLocalPointerMoveMonitor(follow);
}

}  // namespace vorsett
