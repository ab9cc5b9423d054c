#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "inventory/WindowIdentity.h"
#include "inventory/WindowModel.h"
#include "platform/Accessibility.h"

namespace vorsett {

// The tracker's accessibility observers, one per application process, and the notification
// registrations made through them: on the application, on each window-level element, on the
// host windows of chat workspaces and servers (title changes) and on tab bars (selection
// changes). A pass brings the registrations in line with a list of window records; failed
// registrations are tried again after a back-off.
//
// Confined to the tracker queue, except `detach`, which runs on the main queue.
class AccessibilityObserverRegistry {
  public:
    // Which notifications of one element are registered, and when a failed registration may
    // be tried again.
    struct AccessibilityNotificationRegistration {
        std::set<std::string> completed;
        int64_t failureCount = 0;
        std::optional<double> retryAt;
    };

    // A window-level element registered for notifications, under the identity it stands for.
    struct ObservedElement {
        WindowIdentity identity;
        AXElement element;
    };
    // A tab bar registered for selection changes, found through one of its host's tabs.
    struct ObservedTabBar {
        WindowIdentity host;
        AXElement tab;
        AXElement bar;
    };
    // Which window-level elements carry registrations now, per observed process, and the
    // registration records of each.
    struct AccessibilityObservation {
        std::unordered_map<WindowIdentity, AccessibilityNotificationRegistration> windows;
        std::map<ProcessIdentifier, std::vector<ObservedElement>> windowElements;
        std::unordered_map<WindowIdentity, AccessibilityNotificationRegistration> groupTitles;
        std::map<ProcessIdentifier, std::vector<ObservedElement>> groupWindowElements;
        std::unordered_map<WindowIdentity, AccessibilityNotificationRegistration> tabBars;
        std::map<ProcessIdentifier, std::vector<ObservedTabBar>> observedTabBars;
    };

    // An application's observer, and whether it has been handed back for detaching. Its
    // attachment to the main run loop is queued on the main queue when it is made, and must
    // not attach it once it has been handed back.
    struct TrackedObserver {
        std::shared_ptr<AXObserver> observer;
        std::shared_ptr<std::atomic<bool>> released = std::make_shared<std::atomic<bool>>(false);
    };

    // What the registry needs of its owner.
    struct Hooks {
        std::function<double()> currentTime;
        // Given to every observer made; called on the main queue for each notification.
        AXObserverCallback callback;
        // The registrations of a process succeeded after failing: what was read while the
        // application could not report changes may be stale.
        std::function<void(ProcessIdentifier)> registrationsRecovered;
        // A process left the observed set; its observer has been handed back.
        std::function<void(ProcessIdentifier)> processDeparted;
        // A window of the process was renamed after it was read and before its renames were
        // watched, so no notification told of it: what was read of the process is stale.
        std::function<void(ProcessIdentifier)> renamedUnseen;
    };

    explicit AccessibilityObserverRegistry(Hooks hooks);

    // The handle every registration carries to the callback; empty once its owner is gone.
    void setContext(std::weak_ptr<void> context) { context_ = std::move(context); }

    // One pass over `models` of `processIdentifiers`; false when the deadline came first
    // (call again with the same arguments to go on).
    bool install(const std::vector<WindowModel>& models,
                 const std::set<ProcessIdentifier>& processIdentifiers, double deadline);

    // The process answered an accessibility query: registrations of it that failed while it
    // did not answer are due at the next pass, without waiting out their back-off, so that
    // an application that recovers reports its changes again at once.
    void processAnswered(ProcessIdentifier processIdentifier);

    // Hands back every observer and forgets every registration.
    std::vector<TrackedObserver> releaseAll();

    // When failed registrations of applications and windows may be tried again.
    std::vector<double> retryTimes() const;

    std::map<ProcessIdentifier, std::shared_ptr<AXObserver>> observers() const;
    const std::map<ProcessIdentifier, AccessibilityNotificationRegistration>&
    applicationRegistrations() const {
        return applicationRegistrations_;
    }
    const AccessibilityObservation& observation() const { return observation_; }

    // Main queue: detaches handed-back observers from the main run loop.
    static void detach(const std::vector<TrackedObserver>& observers);

  private:
    bool registerNotifications(AXObserver& observer, const AXElement& element,
                               AccessibilityNotificationRegistration& registration,
                               const std::vector<std::string>& names, double deadline);
    bool installApplicationObservers(const std::set<ProcessIdentifier>& processIdentifiers,
                                     double deadline);
    void endObservingDepartedProcesses(const std::set<ProcessIdentifier>& processIdentifiers);
    void pruneWindowRegistrations(const std::vector<WindowModel>& models,
                                  const std::set<ProcessIdentifier>& processIdentifiers);
    bool observeWindows(const std::vector<WindowModel>& models, double deadline);
    void observeGroupWindowTitles(const std::vector<WindowModel>& models, double deadline);
    void observeTabBars(const std::vector<WindowModel>& models, double deadline);

    Hooks hooks_;
    std::weak_ptr<void> context_;
    std::map<ProcessIdentifier, TrackedObserver> observers_;
    std::map<ProcessIdentifier, AccessibilityNotificationRegistration> applicationRegistrations_;
    AccessibilityObservation observation_;
};

}  // namespace vorsett
