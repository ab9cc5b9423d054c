// Opening the overlay: the snapshot preparation that must finish first, the
// panels placed invisibly on the other displays meanwhile, the measured open
// request, and the start of the session that either presents the overlay or
// resolves it without showing anything.

#include <fmt/format.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <iterator>
#include <set>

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
    const std::optional<std::int64_t> started = preparation_.begin();
    if (!started) {
        return;
    }
    const std::int64_t generation = *started;
    services_.snapshotPreparation([weakSelf = weak_from_this(), generation] {
        if (auto controller = weakSelf.lock()) {
            controller->preparationDidFinish(generation);
        }
    });
}

bool SwitcherPanelController::preparationIsReady() const {
    VORSETT_ASSERT_MAIN_QUEUE();
    return preparation_.isReady();
}

void SwitcherPanelController::setPreparationIsReady(bool ready) {
    VORSETT_ASSERT_MAIN_QUEUE();
    preparation_.setReady(ready);
}

bool SwitcherPanelController::isPreparing() const {
    VORSETT_ASSERT_MAIN_QUEUE();
    return preparation_.isAwaited();
}

void SwitcherPanelController::addPreparationCallback(std::function<void()> callback) {
    VORSETT_ASSERT_MAIN_QUEUE();
    preparation_.addCallback(std::move(callback));
}

void SwitcherPanelController::preparationDidFinish(std::int64_t generation) {
    VORSETT_ASSERT_MAIN_QUEUE();
    for (auto& callback : preparation_.finish(generation)) {
        callback();
    }
    if (preparation_.isReady()) {
        // The snapshot came back before the overlay's delay ended: build the
        // session now, once the main queue has nothing else to do, so that
        // the end of the delay only has to show it.
        runtime().mainQueue()->async([weakSelf = weak_from_this()] {
            if (auto controller = weakSelf.lock()) {
                controller->prepareSessionAhead();
            }
        });
    }
}

SessionInputsKey SwitcherPanelController::sessionInputsKey(SwitchDirection direction) const {
    VORSETT_ASSERT_MAIN_QUEUE();
    SessionInputsKey key;
    key.windows = services_.tracker->store()->orderedWindowRecords();
    key.applicationFilter = applicationFilter_;
    key.applicationRecency = services_.tracker->store()->applicationRecencyList();
    if (std::optional<RunningApplication> frontmost =
            Installed<Workspace>::get().frontmostApplication()) {
        key.frontmostProcessIdentifier = frontmost->processIdentifier;
    }
    key.direction = direction;
    key.collapsedBundleIdentifiers = services_.settings->groupedApplicationBundleIdentifiers();
    UserDefaults& defaults = services_.settings->defaults();
    key.splitsByProfile = defaults.boolForKey(AppSettings::Key::splitsSafariByProfile);
    key.groupsNonVisibleTargets = defaults.boolForKey(AppSettings::Key::groupsNonVisibleTargets);
    key.workspaceRevision = workspaceRevision_;
    return key;
}

void SwitcherPanelController::prepareSessionAhead() {
    VORSETT_ASSERT_MAIN_QUEUE();
    // Only for a press still held whose open has not come yet; a filtered
    // session is cheap to build and its filter may still follow the windows.
    if (!preparation_.isReady() || session_ || applicationFilter_ ||
        (callbacks_.shortcutSessionIsActive && !callbacks_.shortcutSessionIsActive())) {
        return;
    }
    // The press's direction is not known here; an open the other way builds
    // its own.
    const SwitchDirection direction = SwitchDirection::forward;
    SessionInputsKey key = sessionInputsKey(direction);
    auto [windows, applications] = sessionInputs();
    const std::size_t candidateCount = windows.size() + applications.size();
    if (std::optional<SwitchSession> built =
            buildSession(direction, std::move(windows), std::move(applications))) {
        preparedSession_.store(std::move(key), {std::move(*built), candidateCount});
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
    if (preparation_.takeReady()) {
        startSession(direction);
        return;
    }
    // The press that asked for this open began a snapshot ahead of it; when
    // that is not back by now (the tracker is busy re-reading), the switch
    // proceeds with the records already known, and the snapshot refreshes
    // the open session when it lands. Only an inventory that has never been
    // whole waits: right after the start the tracker's first read may be
    // under way, with some windows known and none of them known as focused,
    // and a step from there would land on the wrong window.
    if (preparation_.isRunningUnawaited() && services_.tracker->hasListedEveryWindow() &&
        !services_.tracker->store()->orderedWindowRecords()->empty()) {
        preparation_.spendRunning();
        startSession(direction);
        return;
    }
    preparation_.addCallback([weakSelf = weak_from_this(), direction] {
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
    if (callbacks_.overlayOpenDidEnd) {
        auto callback = callbacks_.overlayOpenDidEnd;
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
    // session, to the windows of its process; with no frontmost application
    // at all, to nothing it can match rather than to everything.
    if (frontmost && frontmost->bundleIdentifier) {
        applicationFilter_ = ApplicationFilter::bundle(*frontmost->bundleIdentifier);
    } else {
        std::optional<ProcessIdentifier> process;
        if (frontmost) {
            process = frontmost->processIdentifier;
        }
        applicationFilter_ = ApplicationFilter{std::string(), process};
    }
    applicationFilterTitle_ = frontmost ? frontmost->localizedName : std::nullopt;
}

// ---- Panels of the other displays -------------------------------------------------------

void SwitcherPanelController::prewarmSurfaces() {
    VORSETT_ASSERT_MAIN_QUEUE();
    panels_->cancelPendingRelease();
    const std::vector<Screen> screens = services_.screens->screens();
    if (session_ ||
        services_.settings->displayVisibility() != AppSettings::DisplayVisibility::allDisplays ||
        screens.size() < 2) {
        return;
    }
    std::vector<std::uint32_t> identifiers;
    for (const Screen& screen : screens) {
        if (std::optional<std::uint32_t> identifier = displayIdentifier(screen)) {
            identifiers.push_back(*identifier);
        }
    }
    panels_->keepOnly(std::set<std::uint32_t>(identifiers.begin(), identifiers.end()));
    std::optional<std::uint32_t> primaryDisplay;
    if (std::optional<Screen> main = mainDisplayScreen(); main && displayIdentifier(*main)) {
        primaryDisplay = displayIdentifier(*main);
    } else if (!identifiers.empty()) {
        primaryDisplay = identifiers.front();
    }
    const bool isComfortable = comfortable();
    const bool showsPreview =
        services_.settings->defaults().boolForKey(AppSettings::Key::previewsEnabled) &&
        services_.permissions->isScreenRecordingGranted();
    for (const Screen& screen : screens) {
        std::optional<std::uint32_t> identifier = displayIdentifier(screen);
        if (!identifier || identifier == primaryDisplay || panels_->keeps(*identifier)) {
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
        panels_->keep(*identifier, std::move(surface));
    }
}

void SwitcherPanelController::scheduleSurfaceRelease() {
    VORSETT_ASSERT_MAIN_QUEUE();
    panels_->orderOutHidden();
    if (session_ && panels_->primary()->isVisible()) {
        return;
    }
    // Kept while a session or a preparation for one needs them.
    panels_->scheduleRelease([weakSelf = weak_from_this()] {
        auto controller = weakSelf.lock();
        return controller && (controller->session_ || controller->preparation_.isRunning() ||
                              controller->preparation_.isReady());
    });
}

// ---- Session start ------------------------------------------------------------------------

void SwitcherPanelController::reconcileApplicationFilter(const std::vector<WindowRecord>& windows) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!applicationFilter_) {
        return;
    }
    const bool filterHasWindows = std::any_of(
        windows.begin(), windows.end(),
        [&](const WindowRecord& window) { return applicationFilter_->includes(*window); });
    if (filterHasWindows) {
        return;
    }
    // The filtered application lost its last window: follow the user to the
    // most recently used application that can be named.
    for (const WindowRecord& window : windows) {
        if (window->applicationBundleIdentifier) {
            applicationFilter_ = ApplicationFilter::bundle(*window->applicationBundleIdentifier);
            applicationFilterTitle_ = window->applicationName;
            return;
        }
    }
}

std::pair<std::vector<WindowRecord>, std::vector<InstalledApplication>>
SwitcherPanelController::sessionInputs() {
    VORSETT_ASSERT_MAIN_QUEUE();
    const auto ordered = services_.tracker->store()->orderedWindowRecords();
    if (!applicationFilter_) {
        std::vector<WindowRecord> windows(ordered->begin(), ordered->end());
        std::vector<InstalledApplication> applications =
            services_.runningApplicationDiscovery(windows);
        return {std::move(windows), std::move(applications)};
    }
    std::vector<WindowRecord> windows;
    std::copy_if(ordered->begin(), ordered->end(), std::back_inserter(windows),
                 [&](const WindowRecord& window) { return applicationFilter_->includes(*window); });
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
    inputs.collapsedBundleIdentifiers = services_.settings->groupedApplicationBundleIdentifiers();
    if (services_.settings->defaults().boolForKey(AppSettings::Key::splitsSafariByProfile)) {
        inputs.profileSplitBundleIdentifiers = {"com.apple.Safari"};
    }
    inputs.tabPresentationProvider = [settings =
                                          services_.settings](const std::string& bundleIdentifier) {
        return settings->eligibleWindowTabPresentation(bundleIdentifier);
    };
    inputs.groupsTabsByWindowProvider = [weakSelf = weak_from_this()]() -> std::optional<bool> {
        auto controller = weakSelf.lock();
        return controller ? controller->mockup_.groupsTabsByWindow : std::nullopt;
    };
    inputs.nonVisibleTargets =
        services_.settings->defaults().boolForKey(AppSettings::Key::groupsNonVisibleTargets)
            ? SwitchSession::NonVisibleTargets::groupedLast
            : SwitchSession::NonVisibleTargets::mixedByRecency;
    inputs.applicationRecency = services_.tracker->store()->applicationRecencyList();
    return SwitchSession::make(std::move(inputs));
}

void SwitcherPanelController::startSession(SwitchDirection direction) {
    VORSETT_ASSERT_MAIN_QUEUE();
    reconcileApplicationFilter(*services_.tracker->store()->orderedWindowRecords());
    std::optional<SwitchSession> built;
    if (std::optional<PreparedSession::Built> prepared =
            preparedSession_.take(sessionInputsKey(direction))) {
        built = std::move(prepared->session);
        SignpostLog::pointsOfInterest().emitEvent("WindowModelReady");
    } else {
        auto [windows, applications] = sessionInputs();
        SignpostLog::pointsOfInterest().emitEvent("WindowModelReady");
        built = buildSession(direction, std::move(windows), std::move(applications));
    }
    if (!built) {
        switchLog_.log("Session not created: no switch targets");
        finishOverlayOpen(OverlayOpenOutcome::noTargets);
        scheduleSurfaceRelease();
        preparation_.clearActions();
        reportSessionEnd();
        return;
    }

    std::optional<SwitchTarget> resolved = resolvePendingTarget(*built);
    if (!resolved && callbacks_.shortcutSessionIsActive && !callbacks_.shortcutSessionIsActive()) {
        // The shortcut was released before anything could be shown and no
        // queued command chose a target: keep the session, unseen, with the
        // queued moves applied.
        finishOverlayOpen(OverlayOpenOutcome::hiddenAfterShortcutEnded);
        scheduleSurfaceRelease();
        for (const PendingSessionAction& action : preparation_.takeActions()) {
            if (action.kind == PendingSessionAction::Kind::move) {
                built->moveSelection(action.direction);
            } else if (action.kind == PendingSessionAction::Kind::selectApplication) {
                built->selectApplicationKeyTarget(action.bundleIdentifier);
            }
        }
        session_ = std::move(built);
        modifierReleaseCanCommit_ = true;
        return;
    }
    if (resolved) {
        finishOverlayOpen(OverlayOpenOutcome::resolvedBeforePresentation);
        scheduleSurfaceRelease();
        preparation_.clearActions();
        reportSessionEnd();
        handOver(*resolved, false);
        return;
    }

    session_ = std::move(built);
    modifierReleaseCanCommit_ = true;
    applicationKeyLabels_.clear();
    for (const AppSettings::ApplicationKey& entry : services_.settings->applicationKeys()) {
        if (entry.key) {
            applicationKeyLabels_[entry.application.bundleIdentifier] = entry.key->keyLabel;
        }
    }
    viewportsByScope_.clear();
    searchRetention_.reset();
    sessionStartedWithApplicationFilter_ = applicationFilter_.has_value();
    sessionHasScreenRecordingPermission_ = services_.permissions->isScreenRecordingGranted();
    services_.previewCache->beginSession();

    const bool isComfortable = comfortable();
    std::optional<WindowModel> anchor;
    if (std::vector<WindowRecord> targets = session_->windowTargets(); !targets.empty()) {
        anchor = *targets.front();
    }
    presentSurfaces(anchor, isComfortable);
    viewport_ = initialViewport(isComfortable);
    scrollSelectionIntoView(*session_, isComfortable);
    // The render below shows whatever the request changed.
    requestHighlightedPreview(true);
    renderSession();

    panels_->primary()->setAlpha(1);
    panels_->primary()->setIgnoresMouseEvents(false);
    panels_->primary()->orderFrontRegardless();
    for (const auto& surface : panels_->presentedAdditional()) {
        surface->orderFrontRegardless();
    }
    // Where the pointer rests is asked only now that the panels are mapped,
    // off the way to the map; no pointer event runs before it is known.
    reanchorPointer();
    panels_->primary()->makeKeyWindow();
    panels_->primary()->makeContentViewFirstResponder();

    if (overlayDisplayLink_) {
        overlayDisplayLink_->invalidate();
    }
    overlayDisplayLink_ = panels_->primary()->makeDisplayLink([weakSelf = weak_from_this()] {
        if (auto controller = weakSelf.lock()) {
            controller->overlayFramePresented();
        }
    });
    installPointerFollowMonitors();
    if (callbacks_.sessionDidPresent) {
        auto callback = callbacks_.sessionDidPresent;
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
    if (services_.settings->displayVisibility() !=
        AppSettings::DisplayVisibility::followMouseCursor) {
        return;
    }
    monitors_.installPointerFollow([weakSelf = weak_from_this()] {
        if (auto controller = weakSelf.lock()) {
            controller->followPointer();
        }
    });
}

}  // namespace vorsett
