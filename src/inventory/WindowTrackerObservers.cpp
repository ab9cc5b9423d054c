// Accessibility observers of the applications, and the handling of what they deliver.

#include <algorithm>

#include "inventory/AccessibilityAttributeReaders.h"
#include "inventory/WindowTracker.h"
#include "inventory/WindowTrackerRefreshProgress.h"

namespace vorsett {

namespace {

const std::vector<std::string>& applicationNotificationNames() {
    static const std::vector<std::string> names = {"AXFocusedWindowChanged", "AXMainWindowChanged",
                                                   "AXWindowCreated"};
    return names;
}

constexpr double notificationRefreshDelay = 0.2;

}  // namespace

bool WindowTracker::registerNotifications(AXObserver& observer, const AXElement& element,
                                          AccessibilityNotificationRegistration& registration,
                                          const std::vector<std::string>& names, double deadline) {
    double started = currentTime_();
    if (registration.retryAt && started < *registration.retryAt) {
        return true;
    }
    std::weak_ptr<void> context = weak_from_this();
    bool failed = false;
    auto noteFailure = [&] {
        registration.retryAt = started + backOffDelay(registration.failureCount + 1);
        registration.failureCount += 1;
    };
    for (const std::string& name : names) {
        if (registration.completed.count(name) > 0) {
            continue;
        }
        if (!(currentTime_() < deadline)) {
            if (failed) {
                noteFailure();
            }
            return false;
        }
        AXError error = observer.addNotification(element, name, context);
        if (error == AXError::success || error == AXError::notificationUnsupported ||
            error == AXError::notificationAlreadyRegistered) {
            registration.completed.insert(name);
        } else {
            failed = true;
        }
    }
    if (failed) {
        noteFailure();
    } else {
        registration.failureCount = 0;
        registration.retryAt.reset();
    }
    return true;
}

bool WindowTracker::installAccessibilityObservers(const std::vector<WindowModel>& /*models*/,
                                                  const std::set<ProcessIdentifier>& processes,
                                                  double deadline) {
    Accessibility& accessibility = Installed<Accessibility>::get();
    std::weak_ptr<WindowTracker> weak = weak_from_this();
    for (ProcessIdentifier pid : processes) {
        if (!(currentTime_() < deadline)) {
            return false;
        }
        AccessibilityNotificationRegistration registration = applicationRegistrations_[pid];
        double now = currentTime_();
        if (registration.retryAt && now < *registration.retryAt) {
            continue;
        }
        bool hadRetry = registration.retryAt.has_value();
        if (observers_.count(pid) == 0) {
            AXObserverResult created = accessibility.createObserver(
                pid, [](AXObserver&, const AXElement& element, const std::string& name,
                        const std::weak_ptr<void>& context) {
                    // The context is the tracker, held weakly: a notification delivered after
                    // the tracker is gone does nothing.
                    if (std::shared_ptr<void> strong = context.lock()) {
                        static_cast<WindowTracker*>(strong.get())
                            ->receiveAccessibilityNotification(element, name);
                    }
                });
            if (created.error != AXError::success || !created.observer) {
                registration.retryAt = now + backOffDelay(registration.failureCount + 1);
                registration.failureCount += 1;
                applicationRegistrations_[pid] = registration;
                continue;
            }
            observers_[pid] = created.observer;
            std::shared_ptr<AXObserver> observer = created.observer;
            runtime().mainQueue()->async([observer] { observer->attachToMainRunLoop(); });
        }
        AXElement application = accessibility.applicationElement(pid);
        accessibility.setMessagingTimeout(application, elementMessagingTimeout);
        bool finished = registerNotifications(*observers_[pid], application, registration,
                                              applicationNotificationNames(), deadline);
        applicationRegistrations_[pid] = registration;
        if (!finished) {
            return false;
        }
        if (hadRetry && !registration.retryAt) {
            // Registrations that failed before have now succeeded: what was read while the
            // application could not tell us about changes may be stale.
            invalidateAccessibilityCache(pid);
        }
    }

    std::vector<ProcessIdentifier> departed;
    for (const auto& [pid, observer] : observers_) {
        if (processes.count(pid) == 0) {
            departed.push_back(pid);
        }
    }
    for (ProcessIdentifier pid : departed) {
        std::shared_ptr<AXObserver> observer = observers_[pid];
        observers_.erase(pid);
        integrations_->forgetProcess(pid);
        runtime().mainQueue()->async([observer] { observer->detachFromMainRunLoop(); });
    }
    for (auto it = applicationRegistrations_.begin(); it != applicationRegistrations_.end();) {
        it = processes.count(it->first) > 0 ? std::next(it) : applicationRegistrations_.erase(it);
    }
    return true;
}

void WindowTracker::receiveAccessibilityNotification(const AXElement& element,
                                                     const std::string& name) {
    hop(*queue_, weak_from_this(), [element, name](WindowTracker& self) {
        self.handleAccessibilityNotification(element, name);
    });
}

void WindowTracker::handleAccessibilityNotification(const AXElement& element,
                                                    const std::string& name) {
    ProcessIdentifier pid = Installed<Accessibility>::get().processIdentifier(element).value_or(0);
    if (name == "AXFocusedWindowChanged" || name == "AXMainWindowChanged") {
        focusDidChange(pid);
    }
    if (name == "AXTitleChanged") {
        integrations_->titleDidChange(element, pid);
    }
    if (name == "AXUIElementDestroyed") {
        elementWasDestroyed(element, pid);
    }
    invalidateAccessibilityCache(pid);
    scheduleRefresh(true, notificationRefreshDelay);
}

void WindowTracker::elementWasDestroyed(const AXElement& element, ProcessIdentifier pid) {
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
    std::vector<WindowModel> remaining = store_->orderedWindows();
    for (const WindowIdentity& identity : identities) {
        // A window number stays usable while another record (another tab) still has it.
        bool stillThere =
            std::any_of(remaining.begin(), remaining.end(), [&](const WindowModel& m) {
                return m.identity.processIdentifier == identity.processIdentifier &&
                       m.identity.windowIdentifier == identity.windowIdentifier;
            });
        if (!stillThere) {
            destroyedWindowIdentifiers_[identity.processIdentifier].insert(
                identity.windowIdentifier);
        }
    }
    postWindowsDidChange();
}

}  // namespace vorsett
