#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "inventory/WindowTracker.h"
#include "platform/Confinement.h"

namespace vorsett {

// What tests may see and do of a tracker's queue-confined state. Every call must run on the
// tracker's queue, as the tracker's own work does.
class WindowTrackerTestApi {
  public:
    using Tracker = WindowTracker;

    // Counts a switch as waiting for the queue (or stops counting it), as a switch snapshot
    // asked for and not yet served does. Callable from any thread, like the count itself.
    static void setSwitchWaiting(Tracker& t, bool waiting) {
        if (waiting) {
            t.waitingSwitchSnapshots_->fetch_add(1);
        } else {
            t.waitingSwitchSnapshots_->fetch_sub(1);
        }
    }
    static bool isTracking(const Tracker& t) {
        VORSETT_ASSERT_ON_QUEUE(*t.queue_);
        return t.isTracking_;
    }
    static bool refreshesSuspended(const Tracker& t) {
        VORSETT_ASSERT_ON_QUEUE(*t.queue_);
        return t.schedule_.isSuspended();
    }
    static std::optional<double> wakeRecoveryUntil(const Tracker& t) {
        VORSETT_ASSERT_ON_QUEUE(*t.queue_);
        return t.schedule_.wakeRecoveryUntil();
    }
    static std::optional<double> scheduledDeadline(const Tracker& t) {
        VORSETT_ASSERT_ON_QUEUE(*t.queue_);
        return t.schedule_.deadline();
    }
    static uint64_t scheduledRefreshGeneration(const Tracker& t) {
        VORSETT_ASSERT_ON_QUEUE(*t.queue_);
        return t.schedule_.generation();
    }
    static bool needsFollowUpRefresh(const Tracker& t) {
        VORSETT_ASSERT_ON_QUEUE(*t.queue_);
        return t.schedule_.needsFollowUpRefresh();
    }
    static bool isRefreshing(const Tracker& t) {
        VORSETT_ASSERT_ON_QUEUE(*t.queue_);
        return t.refreshProgress_ != nullptr;
    }
    static const Tracker::AccessibilityCacheGenerations& cacheGenerations(const Tracker& t) {
        VORSETT_ASSERT_ON_QUEUE(*t.queue_);
        return t.indexCache_.generations();
    }
    static std::map<ProcessIdentifier, AccessibilityWindowIndex> accessibilityWindowIndexes(
        const Tracker& t) {
        VORSETT_ASSERT_ON_QUEUE(*t.queue_);
        return t.indexCache_.indexes();
    }
    static std::optional<int64_t> accessibilityQueryFailureCount(const Tracker& t,
                                                                 ProcessIdentifier pid) {
        VORSETT_ASSERT_ON_QUEUE(*t.queue_);
        return t.indexCache_.queryFailureCount(pid);
    }
    static std::optional<int64_t> accessibilityRecoveryFailureCount(const Tracker& t,
                                                                    ProcessIdentifier pid) {
        VORSETT_ASSERT_ON_QUEUE(*t.queue_);
        return t.indexCache_.recoveryFailureCount(pid);
    }
    static std::optional<double> accessibilityQueryFailedAt(const Tracker& t,
                                                            ProcessIdentifier pid) {
        VORSETT_ASSERT_ON_QUEUE(*t.queue_);
        return t.indexCache_.queryFailedAt(pid);
    }
    static const std::map<ProcessIdentifier, double>& removalVerificationTimes(const Tracker& t) {
        VORSETT_ASSERT_ON_QUEUE(*t.queue_);
        return t.removalVerificationTimes_;
    }
    static const QueueWorkStatistics& queueWorkStatistics(const Tracker& t) {
        VORSETT_ASSERT_ON_QUEUE(*t.queue_);
        return t.queueWorkStatistics_;
    }
    static std::map<ProcessIdentifier, std::shared_ptr<AXObserver>> accessibilityObservers(
        const Tracker& t) {
        VORSETT_ASSERT_ON_QUEUE(*t.queue_);
        return t.observers_.observers();
    }
    static const std::map<ProcessIdentifier, Tracker::AccessibilityNotificationRegistration>&
    applicationRegistrations(const Tracker& t) {
        VORSETT_ASSERT_ON_QUEUE(*t.queue_);
        return t.observers_.applicationRegistrations();
    }
    static const Tracker::AccessibilityObservation& accessibilityObservation(const Tracker& t) {
        VORSETT_ASSERT_ON_QUEUE(*t.queue_);
        return t.observers_.observation();
    }
    static std::optional<double> nextRefreshDelay(
        const Tracker& t, const std::vector<ProcessIdentifier>& processIdentifiers) {
        VORSETT_ASSERT_ON_QUEUE(*t.queue_);
        return t.nextRefreshDelay(processIdentifiers);
    }

    static void scheduleRefresh(Tracker& t, bool followUp, double delay) {
        VORSETT_ASSERT_ON_QUEUE(*t.queue_);
        t.scheduleRefresh(followUp, delay);
    }
    static void invalidateAccessibilityCache(Tracker& t, ProcessIdentifier pid) {
        VORSETT_ASSERT_ON_QUEUE(*t.queue_);
        t.invalidateAccessibilityCache(pid);
    }
    static void handleAccessibilityNotification(Tracker& t, const AXElement& element,
                                                const std::string& name) {
        VORSETT_ASSERT_ON_QUEUE(*t.queue_);
        t.handleAccessibilityNotification(element, name);
    }
    // One observer pass; false when the deadline came first.
    static bool installAccessibilityObservers(Tracker& t, const std::vector<WindowModel>& models,
                                              const std::set<ProcessIdentifier>& processIdentifiers,
                                              double deadline) {
        VORSETT_ASSERT_ON_QUEUE(*t.queue_);
        return t.observers_.install(models, processIdentifiers, deadline);
    }
};

}  // namespace vorsett
