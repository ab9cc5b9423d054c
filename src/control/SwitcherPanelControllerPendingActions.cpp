// Commands that arrive before the session exists, the quick switch that never
// shows the overlay, and the monitors that close an overlay held open.

#include <algorithm>

#include "control/SwitcherPanelController.h"
#include "inventory/WindowTracker.h"
#include "platform/Confinement.h"
#include "platform/FaultInjection.h"
#include "platform/Installed.h"
#include "platform/Workspace.h"

namespace vorsett {

namespace {

// Number keys choose rows 1 to 9.
bool numberChoosesRow(int number, std::size_t count) {
    return number >= 1 && number <= 9 && static_cast<std::size_t>(number - 1) < count;
}

}  // namespace

void SwitcherPanelController::enqueueSessionAction(const PendingSessionAction& action) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!preparation_.enqueue(action)) {
        switchLog_.log("Session action dropped: no session or preparation");
    }
}

void SwitcherPanelController::drainSessionActions() {
    VORSETT_ASSERT_MAIN_QUEUE();
    const std::vector<PendingSessionAction> actions = preparation_.takeActions();
    using Kind = PendingSessionAction::Kind;
    for (const PendingSessionAction& action : actions) {
        switch (action.kind) {
            case Kind::move:
                move(action.direction);
                break;
            case Kind::activateNumber:
                if (!session_) {
                    enqueueSessionAction(action);
                } else if (numberChoosesRow(action.number, session_->targets().size())) {
                    selectSessionTarget(action.number - 1);
                    modifierReleaseCanCommit_ = true;
                    commitSelection();
                }
                break;
            case Kind::selectApplication:
                selectApplication(action.bundleIdentifier);
                break;
            case Kind::beginSearch:
                beginSearch();
                break;
            case Kind::commit:
                commitSelection();
                break;
            case Kind::commitKeyboardSelection:
                if (openApplicationMenu_) {
                    break;
                }
                if (!session_) {
                    enqueueSessionAction(action);
                } else if (session_->selectedIndex() >= 0 &&
                           static_cast<std::size_t>(session_->selectedIndex()) <
                               session_->targets().size()) {
                    // The keyboard's selection, not the row under the pointer.
                    session_->setHoveredIndex(std::nullopt);
                    modifierReleaseCanCommit_ = true;
                    commitSelection();
                }
                break;
        }
    }
}

std::optional<SwitchTarget> SwitcherPanelController::resolvePendingTarget(
    const SwitchSession& session) const {
    VORSETT_ASSERT_MAIN_QUEUE();
    SwitchSession copy = session;
    using Kind = PendingSessionAction::Kind;
    for (const PendingSessionAction& action : preparation_.actions()) {
        switch (action.kind) {
            case Kind::move:
                copy.moveSelection(action.direction);
                break;
            case Kind::activateNumber:
                if (!numberChoosesRow(action.number, copy.targets().size())) {
                    return std::nullopt;
                }
                copy.setHoveredIndex(std::nullopt);
                copy.clearApplicationKeyMemory();
                copy.setSelectedIndex(action.number - 1);
                return copy.resolvedHighlightedTarget();
            case Kind::selectApplication:
                copy.selectApplicationKeyTarget(action.bundleIdentifier);
                break;
            case Kind::beginSearch:
                copy.beginSearch();
                break;
            case Kind::commit:
                return copy.resolvedHighlightedTarget();
            case Kind::commitKeyboardSelection:
                copy.setHoveredIndex(std::nullopt);
                return copy.resolvedHighlightedTarget();
        }
    }
    return std::nullopt;
}

void SwitcherPanelController::activateQuickly(SwitchDirection direction) {
    VORSETT_ASSERT_MAIN_QUEUE();
    scheduleSurfaceRelease();
    reconcileApplicationFilter(*services_.tracker->store()->orderedWindowRecords());
    // A release that came after the session was built ahead for the overlay
    // takes it, so building it ahead never makes a quick switch slower.
    std::optional<PreparedSession::Built> prepared =
        preparedSession_.take(sessionInputsKey(direction));
    if (!prepared) {
        auto [windows, applications] = sessionInputs();
        const std::size_t candidateCount = windows.size() + applications.size();
        if (candidateCount < 2) {
            return;
        }
        std::optional<SwitchSession> session =
            buildSession(direction, std::move(windows), std::move(applications));
        if (!session) {
            return;
        }
        prepared = PreparedSession::Built{std::move(*session), candidateCount};
    }
    if (prepared->candidateCount < 2) {
        return;
    }
    if (VORSETT_INJECTED_FAULT(quickSwitchSkipsOne)) {
        prepared->session.moveSelection(direction);
    }
    if (std::optional<SwitchTarget> target = prepared->session.resolvedHighlightedTarget()) {
        handOver(*target, false);
    }
}

void SwitcherPanelController::installHoldOpenMonitors() {
    VORSETT_ASSERT_MAIN_QUEUE();
    std::weak_ptr<SwitcherPanelController> weakSelf = weak_from_this();
    OverlayMonitorSet::HoldOpenHandlers handlers;
    handlers.globalClick = [weakSelf] {
        if (auto controller = weakSelf.lock()) {
            controller->handleGlobalOutsideClick();
        }
    };
    handlers.localClick = [weakSelf](std::int64_t windowNumber) {
        if (auto controller = weakSelf.lock()) {
            controller->handleLocalOutsideClick(windowNumber);
        }
    };
    handlers.resignKey = [weakSelf] {
        // The new key window is known only once the change has finished.
        runtime().mainQueue()->async([weakSelf] {
            if (auto controller = weakSelf.lock()) {
                controller->handleResignKey();
            }
        });
    };
    handlers.becomeKey = [weakSelf] {
        if (auto controller = weakSelf.lock()) {
            controller->handleBecomeKey();
        }
    };
    monitors_.installHoldOpen(std::move(handlers));
}

void SwitcherPanelController::startOutsideClickMonitoring() {
    VORSETT_ASSERT_MAIN_QUEUE();
    installHoldOpenMonitors();
}

void SwitcherPanelController::commitTarget(const SwitchTarget& target, bool fromSearch) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (drag_.isDragging() || openApplicationMenu_ || !session_) {
        return;
    }
    endSessionAndReport();
    handOver(target, fromSearch);
}

void SwitcherPanelController::handOver(const SwitchTarget& target, bool fromSearch) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (const ApplicationTarget* application = targetApplication(target)) {
        openApplication(application->application, fromSearch);
    } else if (const WindowModel* window = targetWindow(target)) {
        activateTarget(*window, fromSearch);
    }
}

std::optional<std::string> SwitcherPanelController::runningApplicationBundlePath(
    std::int32_t processIdentifier) {
    std::optional<RunningApplication> application =
        Installed<Workspace>::get().runningApplication(processIdentifier);
    if (!application) {
        return std::nullopt;
    }
    return application->bundleLocation;
}

}  // namespace vorsett
