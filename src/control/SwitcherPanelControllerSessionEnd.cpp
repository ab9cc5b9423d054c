// Ending an overlay session, handing the committed target to activation or
// launch, the bookkeeping when those finish, and the handlers that end a
// session held open when the user clicks elsewhere.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "control/SwitcherPanelController.h"
#include "control/WindowActivator.h"
#include "inventory/WindowTracker.h"
#include "platform/Confinement.h"
#include "platform/Installed.h"
#include "platform/Workspace.h"
#include "previews/PreviewCache.h"
#include "switching/ApplicationCatalog.h"

namespace vorsett {

void SwitcherPanelController::endSession() {
    VORSETT_ASSERT_MAIN_QUEUE();
    endOverlayDrag();
    session_.reset();
    preparedSession_.clear();
    applicationFilter_.reset();
    applicationFilterTitle_.reset();
    modifierReleaseCanCommit_ = true;
    viewportsByScope_.clear();
    searchRetention_.reset();

    // Results of an application search still under way are dropped when
    // they arrive.
    searchRetention_.nextApplicationSearch();
    services_.applicationCatalog->cancelApplicationRequests();
    sessionHasScreenRecordingPermission_ = false;

    panels_->primary()->resetSearchField();
    outsideClickMonitoringHoldsSessionOpen_ = false;
    monitors_.removeAll();

    if (snapshotAgeTimer_) {
        snapshotAgeTimer_->cancel();
        snapshotAgeTimer_.reset();
    }
    if (overlayDisplayLink_) {
        overlayDisplayLink_->invalidate();
        overlayDisplayLink_.reset();
    }
    finishOverlayOpen(OverlayOpenOutcome::closedBeforePresentation);

    panels_->hideAll();
    scheduleSurfaceRelease();

    preparation_.reset();

    services_.previewCache->endSession();
}

void SwitcherPanelController::cancelSession() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (openApplicationMenu_) {
        openApplicationMenu_->cancelTracking();
    }
    endSessionAndReport();
}

void SwitcherPanelController::endSessionAndReport() {
    VORSETT_ASSERT_MAIN_QUEUE();
    endSession();
    reportSessionEnd();
}

void SwitcherPanelController::reportSessionEnd() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (callbacks_.sessionDidEnd) {
        auto callback = callbacks_.sessionDidEnd;
        callback();
    }
}

// ---- Hand-off to activation and launch ------------------------------------------------

void SwitcherPanelController::activateTarget(const WindowModel& window, bool fromSearch) {
    VORSETT_ASSERT_MAIN_QUEUE();
    std::optional<SwitchRecord> record;
    if (callbacks_.switchDidActivate) {
        // Read before the activation moves the window to the front.
        record = SwitchRecord{window.applicationBundleIdentifier,
                              SwitchRecord::isBeyondCommandTabFor(
                                  window, services_.tracker->store()->orderedWindows()),
                              fromSearch};
    }
    services_.tracker->store()->beginWindowActivation(window.identity);
    const double requestedAt = runtime().uptime();
    services_.activator->activate(window, [weakSelf = weak_from_this(), requestedAt, window,
                                           record](WindowActivationResult result) {
        if (auto controller = weakSelf.lock()) {
            controller->activationDidComplete(window, requestedAt, record, result);
        }
    });
}

void SwitcherPanelController::endActivation(const WindowModel& window,
                                            WindowActivationResult result) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (result == WindowActivationResult::activated) {
        services_.tracker->store()->endWindowActivation(window.identity);
    } else {
        // A window that never showed it came forward keeps the place it had:
        // a switch that did not land must not count as a visit. One that
        // landed late is put in front by its own focus report.
        services_.tracker->store()->abandonWindowActivation(window.identity);
    }
    // A window the user focused while the switch was pending was held back; it
    // counts now.
    services_.tracker->noteCurrentFocus();
}

void SwitcherPanelController::activationDidComplete(const WindowModel& window, double requestedAt,
                                                    const std::optional<SwitchRecord>& record,
                                                    WindowActivationResult result) {
    VORSETT_ASSERT_MAIN_QUEUE();
    const auto milliseconds =
        static_cast<long>(std::trunc((runtime().uptime() - requestedAt) * 1000));
    switchLog_.log(
        fmt::format("Activation {} after {} ms", windowActivationResultName(result), milliseconds));
    switch (result) {
        case WindowActivationResult::activated:
        case WindowActivationResult::unconfirmed:
            endActivation(window, result);
            if (record && callbacks_.switchDidActivate) {
                auto callback = callbacks_.switchDidActivate;
                callback(*record);
            }
            break;
        case WindowActivationResult::failed:
            endActivation(window, result);
            // A window reached through a menu item is not a window the
            // inventory can verify; anything else leaves the order until the
            // inventory confirms it again.
            if (!window.activatesThroughMenuItem) {
                services_.tracker->forgetWindow(window.identity);
            }
            break;
        case WindowActivationResult::superseded:
            // The newer request owns the pending activation.
            break;
    }
}

void SwitcherPanelController::openApplication(const InstalledApplication& application,
                                              bool fromSearch) {
    VORSETT_ASSERT_MAIN_QUEUE();
    const WorkspaceOpenResult opened = Installed<Workspace>::get().openApplication(application.url);
    if (const std::optional<WorkspaceOpenError>& error = opened.error) {
        // The system's description is its own text: it goes into the line as
        // a value, never as part of the format.
        log_.error(fmt::format("Could not open application: error {} ({})", error->code,
                               error->description));
        // The overlay has closed and nothing opened: the user is told, once
        // the session's end has run its course.
        if (services_.applicationOpenDidFail) {
            hop(*runtime().mainQueue(), weak_from_this(),
                [name = application.name,
                 reason = error->description](SwitcherPanelController& controller) {
                    controller.services_.applicationOpenDidFail(name, reason);
                });
        }
        return;
    }
    hop(*runtime().mainQueue(), weak_from_this(),
        [bundleIdentifier = application.bundleIdentifier,
         fromSearch](SwitcherPanelController& controller) {
            if (controller.callbacks_.switchDidActivate) {
                auto callback = controller.callbacks_.switchDidActivate;
                callback(SwitchRecord{bundleIdentifier, false, fromSearch});
            }
        });
}

// ---- Ending a held-open session from outside ----------------------------------------------

// An outside click or a lost key status ends the session as a cancel does.
void SwitcherPanelController::endSessionAfterOutsideEvent() {
    VORSETT_ASSERT_MAIN_QUEUE();
    cancelSession();
}

void SwitcherPanelController::handleGlobalOutsideClick() {
    VORSETT_ASSERT_MAIN_QUEUE();
    endSessionAfterOutsideEvent();
}

void SwitcherPanelController::handleLocalOutsideClick(std::int64_t windowNumber) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!panels_->presents(windowNumber)) {
        endSessionAfterOutsideEvent();
    }
}

void SwitcherPanelController::handleResignKey() {
    VORSETT_ASSERT_MAIN_QUEUE();
    const bool holdsOpen =
        (session_ && session_->isSearching()) || outsideClickMonitoringHoldsSessionOpen_;
    if (!holdsOpen) {
        return;
    }
    const std::int64_t keyWindow = monitors_.events().keyWindowNumber();
    if (keyWindow == 0 || !panels_->presents(keyWindow)) {
        endSessionAfterOutsideEvent();
    }
}

void SwitcherPanelController::handleBecomeKey() {
    VORSETT_ASSERT_MAIN_QUEUE();
    // Where the focus arrives some time after the search asked for it (an
    // X11 window manager grants it), the field was not yet editing when the
    // search began: it is ready for keys only now.
    if (!callbacks_.searchFieldDidFocus || !primaryPanelIsKeyWindow() ||
        !hasActiveSearchFieldEditor()) {
        return;
    }
    auto callback = callbacks_.searchFieldDidFocus;
    callback();
}

}  // namespace vorsett
