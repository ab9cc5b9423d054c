// Accessibility observers of the applications, and the handling of what they deliver.

#include <algorithm>
#include <limits>
#include <unordered_set>

#include "inventory/AccessibilityAttributeReaders.h"
#include "inventory/WindowListOperations.h"
#include "inventory/WindowTracker.h"
#include "inventory/WindowTrackerRefreshProgress.h"

namespace vorsett {

namespace {

const std::vector<std::string>& applicationNotificationNames() {
    static const std::vector<std::string> names = {"AXFocusedWindowChanged", "AXMainWindowChanged",
                                                   "AXWindowCreated"};
    return names;
}

const std::vector<std::string>& windowNotificationNames() {
    static const std::vector<std::string> names = {"AXWindowMoved", "AXWindowResized",
                                                   "AXWindowMiniaturized", "AXWindowDeminiaturized",
                                                   "AXUIElementDestroyed"};
    return names;
}

constexpr double notificationRefreshDelay = 0.2;
constexpr const char* slackBundle = "com.tinyspeck.slackmacgap";
constexpr const char* discordBundle = "com.hnc.Discord";

bool isDiscordServerEntry(const WindowModel& model) {
    return model.applicationBundleIdentifier == std::optional<std::string>(discordBundle) &&
           model.destinationKind == WindowDestinationKind::windowLevelDestination &&
           model.countsAsSeparateWindow;
}

// The window that hosts a target: its container, else its parent, else itself.
WindowIdentity hostIdentity(const WindowModel& model) {
    if (model.containerIdentity) {
        return *model.containerIdentity;
    }
    return model.parentIdentity ? *model.parentIdentity : model.identity;
}

const AXElement* findElement(const std::vector<WindowTracker::ObservedElement>& elements,
                             const WindowIdentity& identity) {
    for (const WindowTracker::ObservedElement& entry : elements) {
        if (entry.identity == identity) {
            return &entry.element;
        }
    }
    return nullptr;
}

// Errors are of no interest: an element that has gone has lost its registrations anyway.
void unregister(AXObserver& observer, const AXElement& element,
                const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        observer.removeNotification(element, name);
    }
}

template <class Map, class Observers>
void eraseUnobserved(Map& map, const Observers& observers) {
    for (auto it = map.begin(); it != map.end();) {
        it = observers.count(it->first) > 0 ? std::next(it) : map.erase(it);
    }
}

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

bool WindowTracker::installAccessibilityObservers(const std::vector<WindowModel>& models,
                                                  const std::set<ProcessIdentifier>& processes,
                                                  double deadline) {
    if (!installApplicationObservers(processes, deadline)) {
        return false;
    }
    endObservingDepartedProcesses(processes);

    std::unordered_set<WindowIdentity> kept;
    for (const WindowModel& model : models) {
        kept.insert(model.identity);
        if (isDiscordServerEntry(model)) {
            kept.insert(hostIdentity(model));
        }
    }
    for (auto it = observation_.windows.begin(); it != observation_.windows.end();) {
        bool keep = processes.count(it->first.processIdentifier) > 0 && kept.count(it->first) > 0;
        it = keep ? std::next(it) : observation_.windows.erase(it);
    }

    if (!observeWindows(models, deadline)) {
        return false;
    }
    observeGroupWindowTitles(models, deadline);
    observeTabBars(models, deadline);
    return true;
}

bool WindowTracker::installApplicationObservers(const std::set<ProcessIdentifier>& processes,
                                                double deadline) {
    Accessibility& accessibility = Installed<Accessibility>::get();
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
            TrackedObserver tracked{created.observer};
            observers_[pid] = tracked;
            runtime().mainQueue()->async([tracked] {
                if (!tracked.released->load()) {
                    tracked.observer->attachToMainRunLoop();
                }
            });
        }
        AXElement application = accessibility.applicationElement(pid);
        accessibility.setMessagingTimeout(application, elementMessagingTimeout);
        bool finished = registerNotifications(*observers_[pid].observer, application, registration,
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
    return true;
}

void WindowTracker::endObservingDepartedProcesses(const std::set<ProcessIdentifier>& processes) {
    std::vector<ProcessIdentifier> departed;
    for (const auto& [pid, observer] : observers_) {
        if (processes.count(pid) == 0) {
            departed.push_back(pid);
        }
    }
    for (ProcessIdentifier pid : departed) {
        TrackedObserver observer = observers_[pid];
        observers_.erase(pid);
        observation_.windowElements.erase(pid);
        observation_.groupWindowElements.erase(pid);
        observation_.observedTabBars.erase(pid);
        integrations_->forgetProcess(pid);
        runtime().mainQueue()->async([observer] { detachObservers({observer}); });
    }
    for (auto it = applicationRegistrations_.begin(); it != applicationRegistrations_.end();) {
        it = processes.count(it->first) > 0 ? std::next(it) : applicationRegistrations_.erase(it);
    }
}

bool WindowTracker::observeWindows(const std::vector<WindowModel>& models, double deadline) {
    std::map<ProcessIdentifier, std::vector<WindowModel>> modelsByProcess;
    for (const WindowModel& model : models) {
        modelsByProcess[model.identity.processIdentifier].push_back(model);
    }
    for (const auto& [pid, tracked] : observers_) {
        AXObserver& observer = *tracked.observer;
        if (!(currentTime_() < deadline)) {
            return false;
        }
        std::vector<ObservedElement> wanted;
        auto own = modelsByProcess.find(pid);
        if (own != modelsByProcess.end()) {
            for (const WindowObservationTarget& target : windowObservationTargets(own->second)) {
                wanted.push_back(ObservedElement{target.identity, target.element});
            }
        }
        auto observed = observation_.windowElements.find(pid);
        if (observed != observation_.windowElements.end()) {
            for (const ObservedElement& old : observed->second) {
                if (!(currentTime_() < deadline)) {
                    return false;
                }
                const AXElement* now = findElement(wanted, old.identity);
                if (now == nullptr || !(*now == old.element)) {
                    unregister(observer, old.element, windowNotificationNames());
                    observation_.windows.erase(old.identity);
                }
            }
        }
        for (const ObservedElement& target : wanted) {
            if (!(currentTime_() < deadline)) {
                return false;
            }
            if (!registerNotifications(observer, target.element,
                                       observation_.windows[target.identity],
                                       windowNotificationNames(), deadline)) {
                return false;
            }
        }
        observation_.windowElements[pid] = std::move(wanted);
    }
    return true;
}

void WindowTracker::observeGroupWindowTitles(const std::vector<WindowModel>& models,
                                             double deadline) {
    static const std::vector<std::string> names = {"AXTitleChanged"};
    std::map<ProcessIdentifier, std::vector<ObservedElement>> wantedByProcess;
    std::unordered_set<WindowIdentity> wantedKeys;
    for (const WindowModel& model : models) {
        bool slack = model.applicationBundleIdentifier == std::optional<std::string>(slackBundle) &&
                     model.containerIdentity.has_value();
        bool discord =
            model.applicationBundleIdentifier == std::optional<std::string>(discordBundle);
        if (!(slack || discord) || model.destinationKind == WindowDestinationKind::nestedTab ||
            !model.accessibilityElement) {
            continue;
        }
        WindowIdentity key = hostIdentity(model);
        if (wantedKeys.insert(key).second) {
            wantedByProcess[key.processIdentifier].push_back(
                ObservedElement{key, *model.accessibilityElement});
        }
    }
    for (const auto& [pid, tracked] : observers_) {
        AXObserver& observer = *tracked.observer;
        if (!(currentTime_() < deadline)) {
            return;
        }
        std::vector<ObservedElement> wanted = wantedByProcess[pid];
        for (const ObservedElement& old : observation_.groupWindowElements[pid]) {
            const AXElement* now = findElement(wanted, old.identity);
            if (now == nullptr || !(*now == old.element)) {
                unregister(observer, old.element, names);
                observation_.groupTitles.erase(old.identity);
            }
        }
        for (const ObservedElement& target : wanted) {
            registerNotifications(observer, target.element,
                                  observation_.groupTitles[target.identity], names,
                                  std::numeric_limits<double>::infinity());
        }
        observation_.groupWindowElements[pid] = std::move(wanted);
    }
    eraseUnobserved(observation_.groupWindowElements, observers_);
    for (auto it = observation_.groupTitles.begin(); it != observation_.groupTitles.end();) {
        it = wantedKeys.count(it->first) > 0 ? std::next(it) : observation_.groupTitles.erase(it);
    }
}

void WindowTracker::observeTabBars(const std::vector<WindowModel>& models, double deadline) {
    static const std::vector<std::string> names = {"AXValueChanged"};
    Accessibility& accessibility = Installed<Accessibility>::get();
    // Hosts in the order they first appear, with their tabs' action elements in list order.
    std::vector<std::pair<WindowIdentity, std::vector<AXElement>>> tabsByHost;
    for (const WindowModel& model : models) {
        if (model.activatesThroughMenuItem || isDiscordServerEntry(model) ||
            !model.accessibilityActionElement) {
            continue;
        }
        std::optional<WindowIdentity> host =
            model.parentIdentity ? model.parentIdentity : model.containerIdentity;
        if (!host) {
            continue;
        }
        auto entry = std::find_if(tabsByHost.begin(), tabsByHost.end(),
                                  [&](const auto& pair) { return pair.first == *host; });
        if (entry == tabsByHost.end()) {
            tabsByHost.emplace_back(*host, std::vector<AXElement>{});
            entry = std::prev(tabsByHost.end());
        }
        entry->second.push_back(*model.accessibilityActionElement);
    }
    for (const auto& [pid, tracked] : observers_) {
        AXObserver& observer = *tracked.observer;
        if (!(currentTime_() < deadline)) {
            return;
        }
        const std::vector<ObservedTabBar>& before = observation_.observedTabBars[pid];
        std::vector<ObservedTabBar> wanted;
        for (const auto& [host, tabs] : tabsByHost) {
            if (host.processIdentifier != pid) {
                continue;
            }
            auto known = std::find_if(before.begin(), before.end(),
                                      [&](const ObservedTabBar& bar) { return bar.host == host; });
            // A bar already registered is kept without asking the application anything as
            // long as the tab it was found through is still one of the host's tabs.
            if (known != before.end() &&
                std::find(tabs.begin(), tabs.end(), known->tab) != tabs.end()) {
                wanted.push_back(*known);
                continue;
            }
            if (tabs.empty()) {
                continue;
            }
            accessibility.setMessagingTimeout(tabs.front(), elementMessagingTimeout);
            countAccessibilityRequest();
            AXAttributeResult parent = accessibility.copyAttributeValue(tabs.front(), "AXParent");
            const AXElement* bar =
                parent.succeeded() && parent.value ? parent.value->get<AXElement>() : nullptr;
            if (bar != nullptr) {
                wanted.push_back(ObservedTabBar{host, tabs.front(), *bar});
            }
        }
        for (const ObservedTabBar& old : before) {
            auto now = std::find_if(wanted.begin(), wanted.end(), [&](const ObservedTabBar& bar) {
                return bar.host == old.host;
            });
            if (now == wanted.end() || !(now->bar == old.bar)) {
                unregister(observer, old.bar, names);
                observation_.tabBars.erase(old.host);
            }
        }
        for (const ObservedTabBar& target : wanted) {
            registerNotifications(observer, target.bar, observation_.tabBars[target.host], names,
                                  std::numeric_limits<double>::infinity());
        }
        observation_.observedTabBars[pid] = std::move(wanted);
    }
    eraseUnobserved(observation_.observedTabBars, observers_);
    for (auto it = observation_.tabBars.begin(); it != observation_.tabBars.end();) {
        bool hasTabs = std::any_of(tabsByHost.begin(), tabsByHost.end(), [&](const auto& pair) {
            return pair.first == it->first && !pair.second.empty();
        });
        it = hasTabs ? std::next(it) : observation_.tabBars.erase(it);
    }
}

void WindowTracker::receiveAccessibilityNotification(const AXElement& element,
                                                     const std::string& name) {
    hop(*queue_, weak_from_this(), [element, name](WindowTracker& self) {
        self.handleAccessibilityNotification(element, name);
    });
}

void WindowTracker::handleAccessibilityNotification(const AXElement& element,
                                                    const std::string& name) {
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
