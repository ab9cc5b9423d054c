// What the tracker does with the accessibility notifications its observers deliver.

#include <algorithm>

#include "inventory/WindowTracker.h"
#include "inventory/WindowTrackerRefreshProgress.h"
#include "platform/Confinement.h"

namespace vorsett {

void WindowTracker::receiveAccessibilityNotification(const AXElement& element,
                                                     const std::string& name) {
    hop(*queue_, weak_from_this(), [element, name](WindowTracker& self) {
        self.handleAccessibilityNotification(element, name);
    });
}

void WindowTracker::handleAccessibilityNotification(const AXElement& element,
                                                    const std::string& name) {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    // A notification already on its way when tracking stopped finds nothing to update.
    if (!isTracking_) {
        return;
    }
    ProcessIdentifier pid = Installed<Accessibility>::get().processIdentifier(element).value_or(0);
    if (name == "AXFocusedWindowChanged" || name == "AXMainWindowChanged") {
        focusDidChange(pid);
    }
    if (name == "AXTitleChanged") {
        integrations_->titleDidChange(element, pid);
        double readAt = 0;
        switch (renameThrottle_.hear(pid, currentTime_(), readAt)) {
            case RenameThrottle::Decision::readNow:
                break;
            case RenameThrottle::Decision::readLater:
                readRenamedLater(pid, readAt);
                return;
            case RenameThrottle::Decision::alreadyDue:
                return;
        }
    }
    if (name == "AXUIElementDestroyed") {
        elementWasDestroyed(element, pid);
    }
    invalidateAccessibilityCache(pid);
    scheduleRefresh(true, notificationRefreshDelay);
}

void WindowTracker::readRenamedLater(ProcessIdentifier pid, double readAt) {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    const double wait = std::max(0.0, readAt - currentTime_());
    queue_->asyncAfter(wait, [weak = weak_from_this(), pid] {
        std::shared_ptr<WindowTracker> self = weak.lock();
        if (!self || !self->isTracking_) {
            return;
        }
        self->renameThrottle_.read(pid, self->currentTime_());
        self->invalidateAccessibilityCache(pid);
        self->scheduleRefresh(true, 0);
    });
}

void WindowTracker::elementWasDestroyed(const AXElement& element, ProcessIdentifier pid) {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    std::vector<WindowModel> windows = store_->orderedWindows();
    std::vector<WindowIdentity> identities;
    for (const WindowModel& model : windows) {
        if (model.accessibilityElement && *model.accessibilityElement == element) {
            identities.push_back(model.identity);
        }
    }
    if (identities.empty()) {
        if (std::optional<WindowIdentity> resolved =
                windowIdentityForFocusedElement(element, pid, windows)) {
            identities.push_back(*resolved);
        }
    }
    if (identities.empty()) {
        return;
    }
    for (const WindowIdentity& identity : identities) {
        store_->removeWindow(identity);
        snapshotStabilizer_.forget(identity);
    }
    // A refresh under way read the window before it closed, or carries it over from the
    // inventory it began from; each of its publications would list the window again until
    // that refresh ends, which an application that answers slowly can put off for seconds.
    if (refreshProgress_) {
        refreshProgress_->forgetWindows(identities);
    }
    std::vector<WindowModel> remaining = store_->orderedWindows();
    for (const WindowIdentity& identity : identities) {
        // A window number stays usable while another record (another tab) still has it.
        bool stillThere =
            std::any_of(remaining.begin(), remaining.end(), [&](const WindowModel& m) {
                return m.identity.processIdentifier == identity.processIdentifier &&
                       m.identity.windowIdentifier == identity.windowIdentifier;
            });
        if (!stillThere) {
            windowMarks_.add(ProcessWindowMarks::Mark::destroyed, identity.processIdentifier,
                             identity.windowIdentifier);
        }
    }
    postWindowsDidChange();
}

}  // namespace vorsett
