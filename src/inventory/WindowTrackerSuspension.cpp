// Routing of the system notifications the tracker observes, and suspension of refreshing
// while the displays sleep, the screen is locked or the session is not on the console.

#include <string>

#include "inventory/WindowTracker.h"
#include "inventory/WindowTrackerRefreshProgress.h"
#include "platform/Confinement.h"
#include "platform/Workspace.h"

namespace vorsett {

namespace {

// A lock or unlock notification younger than this decides over the session dictionary.
constexpr double lockNotificationValidity = 10.0;
constexpr double wakeRecoveryWindow = 2.0;

bool isSuspending(const std::string& name) {
    return name == WorkspaceNotification::willSleep ||
           name == WorkspaceNotification::screensDidSleep ||
           name == WorkspaceNotification::sessionDidResignActive ||
           name == DistributedNotification::screenIsLocked;
}

bool isResuming(const std::string& name) {
    return name == WorkspaceNotification::didWake ||
           name == WorkspaceNotification::screensDidWake ||
           name == WorkspaceNotification::sessionDidBecomeActive ||
           name == DistributedNotification::screenIsUnlocked;
}

}  // namespace

void WindowTracker::handleWorkspaceNotification(const Notification& notification) {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    if (!isTracking_) {
        return;
    }
    const std::string& name = notification.name;
    if (name == DistributedNotification::screenIsLocked) {
        screenLockNotification_ = ScreenLockNotification{true, currentTime_()};
    } else if (name == DistributedNotification::screenIsUnlocked) {
        screenLockNotification_ = ScreenLockNotification{false, currentTime_()};
    }
    if (isSuspending(name)) {
        suspendRefreshes();
        return;
    }
    if (isResuming(name)) {
        resumeRefreshes();
        return;
    }
    if (notification.application) {
        const RunningApplication& application = *notification.application;
        ProcessIdentifier pid = application.processIdentifier;
        invalidateAccessibilityCache(pid);
        if (name == WorkspaceNotification::didActivateApplication) {
            integrations_->readSlackWorkspaces(application, 1, 0.25);
            integrations_->readDiscordServers(application, true);
            integrations_->readSafariProfileNames(application);
            integrations_->pruneSafariToolbarReads(pid);
            store_->noteApplicationActivated(pid);
            focusDidChange(pid);
        } else if (name == WorkspaceNotification::didTerminateApplication) {
            forgetTerminatedProcess(pid);
        }
    }
    scheduleRefresh(true, notificationRefreshDelay);
}

void WindowTracker::suspendRefreshes() {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    log_.log("Refreshes suspended");
    schedule_.suspend();
    refreshProgress_.reset();
    removalVerificationTimes_.clear();
    snapshotStabilizer_ = {};
}

bool WindowTracker::inventoryIsAvailable() {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    if (!displaysAndSessionAreAvailable_()) {
        return false;
    }
    if (screenLockNotification_ &&
        currentTime_() - screenLockNotification_->receivedAt < lockNotificationValidity) {
        return !screenLockNotification_->isLocked;
    }
    return !sessionReportsScreenLocked_();
}

void WindowTracker::resumeRefreshes() {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    if (!inventoryIsAvailable()) {
        if (!schedule_.isSuspended()) {
            log_.log("Refreshes suspended, inventory unavailable");
        }
        schedule_.setSuspended(true);
        return;
    }
    if (schedule_.isSuspended() || !schedule_.wakeRecoveryUntil()) {
        schedule_.setSuspended(false);
        log_.log("Refreshes resumed");
        resetAccessibilityState();
        schedule_.beginWakeRecovery(currentTime_() + wakeRecoveryWindow);
        scheduleRefresh(true, 0);
        return;
    }
    scheduleRefresh(true, notificationRefreshDelay);
}

}  // namespace vorsett
