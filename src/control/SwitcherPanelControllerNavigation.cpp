// Moving the selection inside the open overlay and changing what the list
// shows without ending the session: steps, application keys, stepping into a
// target's own list and back out, and cycling an application's rows.

#include <algorithm>

#include "control/RowsCycle.h"
#include "control/SwitcherPanelController.h"
#include "inventory/WindowTracker.h"
#include "platform/Confinement.h"

namespace vorsett {

// ---- Shared steps of the commands ------------------------------------------------------

void SwitcherPanelController::reanchorPointer() {
    VORSETT_ASSERT_MAIN_QUEUE();
    // Hover counts again only once the pointer really moves, so a pointer
    // resting over the list does not take the selection back.
    OverlayPointerActivation activation;
    activation.origin = monitors_.events().pointerLocation();
    activation.isActive = false;
    panels_->primary()->setPointerActivation(activation);
    for (const auto& surface : panels_->presentedAdditional()) {
        surface->setPointerActivation(activation);
    }
}

void SwitcherPanelController::finishSelectionChange() {
    VORSETT_ASSERT_MAIN_QUEUE();
    const bool isComfortable = comfortable();
    scrollSelectionIntoView(*session_, isComfortable);
    renderSession();
    layoutSurfaces(isComfortable);
    // The newly selected window's preview is asked for here; without it a
    // window reached by moving would show only what was captured before.
    requestHighlightedPreview();
}

// ---- Commands ----------------------------------------------------------------------------

void SwitcherPanelController::move(SwitchDirection direction) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!session_) {
        enqueueSessionAction(PendingSessionAction::move(direction));
        return;
    }
    session_->moveSelection(direction);
    reanchorPointer();
    modifierReleaseCanCommit_ = true;
    finishSelectionChange();
}

void SwitcherPanelController::selectTarget(int index) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!session_ || index < 0 || static_cast<std::size_t>(index) >= session_->targets().size()) {
        return;
    }
    selectSessionTarget(index);
    finishSelectionChange();
}

void SwitcherPanelController::selectApplication(const std::string& bundleIdentifier) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!session_) {
        enqueueSessionAction(PendingSessionAction::selectApplication(bundleIdentifier));
        return;
    }
    if (!session_->selectApplicationKeyTarget(bundleIdentifier)) {
        return;
    }
    reanchorPointer();
    modifierReleaseCanCommit_ = true;
    finishSelectionChange();
}

void SwitcherPanelController::showApplicationWindows() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!session_) {
        return;
    }
    viewportsByScope_.set(session_->scope(), viewport_);

    // The rail keeps the root list's layout while the scope is shown, so the
    // snapshots are taken before the list changes.
    const auto railKeys = session_->railTargetKeys();
    const std::vector<std::shared_ptr<PanelSurface>> surfaces = presentedSurfaces();
    std::vector<std::optional<OverlayRailSnapshot>> snapshots;
    for (const auto& surface : surfaces) {
        std::optional<OverlayRailSnapshot> snapshot = surface->makeRailSnapshot();
        if (snapshot) {
            for (OverlayRailSnapshot::Slot& slot : snapshot->railSlots) {
                auto found = std::find_if(railKeys.begin(), railKeys.end(), [&](const auto& entry) {
                    return entry.first == slot.identity;
                });
                slot.key = found != railKeys.end() ? std::optional(found->second) : std::nullopt;
            }
        }
        snapshots.push_back(std::move(snapshot));
    }
    std::optional<SwitchTargetIdentity> highlighted;
    if (std::optional<SwitchTarget> target = session_->highlightedTarget()) {
        highlighted = targetIdentity(*target);
    }

    if (!session_->enterHighlightedScope()) {
        return;
    }
    // A session narrowed to one application shows no rail.
    if (!sessionStartedWithApplicationFilter_) {
        for (std::size_t i = 0; i < surfaces.size(); ++i) {
            surfaces[i]->setRootRailSnapshot(snapshots[i]);
        }
        searchRetention_.retainRailScope(highlighted, session_->scopeBundleIdentifier());
    }
    modifierReleaseCanCommit_ = true;
    restoreViewportForScope();
}

void SwitcherPanelController::showAllApplications() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!session_) {
        return;
    }
    viewportsByScope_.set(session_->scope(), viewport_);
    if (session_->leaveScope()) {
        if (session_->scope().isRoot()) {
            forgetRootRail();
        }
        modifierReleaseCanCommit_ = true;
        restoreViewportForScope();
        return;
    }
    // Nothing to leave: at the root, widen a session narrowed to one
    // application; inside a scope a running search keeps it.
    if (session_->scope().isRoot()) {
        removeApplicationFilter();
    }
}

void SwitcherPanelController::forgetRootRail() {
    VORSETT_ASSERT_MAIN_QUEUE();
    panels_->primary()->setRootRailSnapshot(std::nullopt);
    for (const auto& surface : panels_->presentedAdditional()) {
        surface->setRootRailSnapshot(std::nullopt);
    }
    searchRetention_.forgetRailScope();
}

void SwitcherPanelController::toggleApplicationWindows() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (session_ && session_->scope().isRoot()) {
        showApplicationWindows();
    } else {
        showAllApplications();
    }
}

void SwitcherPanelController::cycleRows() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!session_ || !session_->scope().isRoot() || session_->isSearching()) {
        return;
    }
    std::optional<SwitchTarget> target = session_->highlightedTarget();
    if (!target) {
        return;
    }
    std::optional<std::string> bundleIdentifier = targetBundleIdentifier(*target);
    if (!bundleIdentifier) {
        return;
    }
    std::optional<ApplicationLevel> level = session_->highlightedApplicationLevel();
    if (!level) {
        return;
    }
    AppSettings::CollapsedApplication application;
    application.bundleIdentifier = *bundleIdentifier;
    if (const WindowModel* window = targetWindow(*target)) {
        application.name = window->applicationName;
        application.path = runningApplicationBundlePath(window->identity.processIdentifier);
    } else if (const ApplicationTarget* app = targetApplication(*target)) {
        application.name = app->application.name;
        application.path = app->application.url;
    }

    const RowsCycleStep step =
        RowsCycleStep::after(*level, session_->highlightedApplicationHasTabs());
    services_.settings->setApplicationGrouped(application, step.grouped);
    if (step.tabPresentation) {
        services_.settings->setEligibleWindowTabPresentation(*step.tabPresentation,
                                                             *bundleIdentifier);
    }

    std::set<std::string> profileSplit;
    if (services_.settings->defaults().boolForKey(AppSettings::Key::splitsSafariByProfile)) {
        profileSplit.insert("com.apple.Safari");
    }
    session_->updateGrouping(services_.settings->groupedApplicationBundleIdentifiers(),
                             std::move(profileSplit));
    // Releasing the modifiers after reshaping the list closes the overlay
    // without switching.
    modifierReleaseCanCommit_ = false;
    reanchorPointer();
    if (callbacks_.rowsDidCycle) {
        auto callback = callbacks_.rowsDidCycle;
        callback();
    }
    keepHighlightedRowVisible();
    layoutSurfaces(comfortable());
    services_.tracker->invalidateInventory();
}

}  // namespace vorsett
