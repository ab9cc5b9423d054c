// The accessibility observers of the applications and the notification registrations made
// through them.

#include "inventory/AccessibilityObserverRegistry.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

#include "inventory/AccessibilityAttributeReaders.h"
#include "inventory/AccessibilityReaders.h"
#include "inventory/BackOff.h"
#include "inventory/WindowListOperations.h"
#include "platform/Runtime.h"
#include "platform/Text.h"

namespace vorsett {

namespace {

const std::vector<std::string>& applicationNotificationNames() {
    static const std::vector<std::string> names = {"AXFocusedWindowChanged", "AXMainWindowChanged",
                                                   "AXWindowCreated"};
    return names;
}

constexpr const char* titleChanged = "AXTitleChanged";

// A window's title is watched as its frame and state are: a renamed window in the
// background would otherwise keep its old title until the next full read of its application,
// up to a minute later. A burst of renames still costs one refresh, as every notification
// only asks for the coalesced refresh.
const std::vector<std::string>& windowNotificationNames() {
    static const std::vector<std::string> names = {"AXWindowMoved",        "AXWindowResized",
                                                   "AXWindowMiniaturized", "AXWindowDeminiaturized",
                                                   "AXUIElementDestroyed", titleChanged};
    return names;
}

constexpr const char* slackBundle = "com.tinyspeck.slackmacgap";

using ObservedElement = AccessibilityObserverRegistry::ObservedElement;

const AXElement* findElement(const std::vector<ObservedElement>& elements,
                             const WindowIdentity& identity) {
    for (const ObservedElement& entry : elements) {
        if (entry.identity == identity) {
            return &entry.element;
        }
    }
    return nullptr;
}

// Errors are of no interest: an element that has gone has lost its registrations anyway.
// `keepTitle` leaves the title registration in place: a chat host window's title is watched
// both as a window and as a host, through one registration on the element, which must stay
// while either still wants it.
void unregister(AXObserver& observer, const AXElement& element,
                const std::vector<std::string>& names, bool keepTitle = false) {
    for (const std::string& name : names) {
        if (!(keepTitle && name == titleChanged)) {
            observer.removeNotification(element, name);
        }
    }
}

bool holds(const std::map<ProcessIdentifier, std::vector<ObservedElement>>& observed,
           ProcessIdentifier pid, const AXElement& element) {
    auto found = observed.find(pid);
    return found != observed.end() &&
           std::any_of(found->second.begin(), found->second.end(),
                       [&](const ObservedElement& entry) { return entry.element == element; });
}

// Whether the window that `target` names shows another title than it was listed with.
bool renamedSinceListed(const WindowObservationTarget& target) {
    if (!target.title) {
        return false;
    }
    Installed<Accessibility>::get().setMessagingTimeout(target.element, elementMessagingTimeout);
    std::optional<std::string> title = accessibilityStringAttribute("AXTitle", target.element);
    // A window without a title of its own is listed under another name.
    return title && !trimmingWhitespace(*title).empty() && *title != *target.title;
}

template <class Map, class Observers>
void eraseUnobserved(Map& map, const Observers& observers) {
    std::erase_if(map, [&](const auto& entry) { return observers.count(entry.first) == 0; });
}

}  // namespace

AccessibilityObserverRegistry::AccessibilityObserverRegistry(Hooks hooks)
    : hooks_(std::move(hooks)) {}

std::vector<AccessibilityObserverRegistry::TrackedObserver>
AccessibilityObserverRegistry::releaseAll() {
    std::vector<TrackedObserver> released;
    for (auto& [pid, tracked] : observers_) {
        released.push_back(tracked);
    }
    observers_.clear();
    applicationRegistrations_.clear();
    observation_ = {};
    return released;
}

void AccessibilityObserverRegistry::processAnswered(ProcessIdentifier pid) {
    const double now = hooks_.currentTime();
    // Due now rather than forgotten: a registration that then succeeds still counts as a
    // recovery, which has the process read again.
    auto due = [now](AccessibilityNotificationRegistration& registration) {
        if (registration.retryAt && *registration.retryAt > now) {
            registration.retryAt = now;
        }
    };
    if (auto application = applicationRegistrations_.find(pid);
        application != applicationRegistrations_.end()) {
        due(application->second);
    }
    for (auto* registrations :
         {&observation_.windows, &observation_.groupTitles, &observation_.tabBars}) {
        for (auto& [identity, registration] : *registrations) {
            if (identity.processIdentifier == pid) {
                due(registration);
            }
        }
    }
}

std::vector<double> AccessibilityObserverRegistry::retryTimes() const {
    std::vector<double> times;
    for (const auto& [pid, registration] : applicationRegistrations_) {
        if (registration.retryAt) {
            times.push_back(*registration.retryAt);
        }
    }
    for (const auto& [identity, registration] : observation_.windows) {
        if (registration.retryAt) {
            times.push_back(*registration.retryAt);
        }
    }
    return times;
}

std::map<ProcessIdentifier, std::shared_ptr<AXObserver>> AccessibilityObserverRegistry::observers()
    const {
    std::map<ProcessIdentifier, std::shared_ptr<AXObserver>> result;
    for (const auto& [pid, tracked] : observers_) {
        result.emplace(pid, tracked.observer);
    }
    return result;
}

void AccessibilityObserverRegistry::detach(const std::vector<TrackedObserver>& observers) {
    for (const TrackedObserver& tracked : observers) {
        tracked.released->store(true);
        tracked.observer->detachFromMainRunLoop();
    }
}

bool AccessibilityObserverRegistry::registerNotifications(
    AXObserver& observer, const AXElement& element,
    AccessibilityNotificationRegistration& registration, const std::vector<std::string>& names,
    double deadline) {
    double started = hooks_.currentTime();
    if (registration.retryAt && started < *registration.retryAt) {
        return true;
    }
    const std::weak_ptr<void>& context = context_;
    bool failed = false;
    auto noteFailure = [&] {
        registration.retryAt = started + backOffDelay(registration.failureCount + 1);
        registration.failureCount += 1;
    };
    for (const std::string& name : names) {
        if (registration.completed.count(name) > 0) {
            continue;
        }
        if (!(hooks_.currentTime() < deadline)) {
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

bool AccessibilityObserverRegistry::install(const std::vector<WindowModel>& models,
                                            const std::set<ProcessIdentifier>& processes,
                                            double deadline) {
    if (!installApplicationObservers(processes, deadline)) {
        return false;
    }
    endObservingDepartedProcesses(processes);
    pruneWindowRegistrations(models, processes);
    if (!observeWindows(models, deadline)) {
        return false;
    }
    observeGroupWindowTitles(models, deadline);
    observeTabBars(models, deadline);
    return true;
}

void AccessibilityObserverRegistry::pruneWindowRegistrations(
    const std::vector<WindowModel>& models, const std::set<ProcessIdentifier>& processes) {
    // A Discord server entry is observed through its host window.
    std::unordered_set<WindowIdentity> kept;
    for (const WindowModel& model : models) {
        kept.insert(model.identity);
        if (model.isDiscordServerEntry()) {
            kept.insert(model.hostIdentity());
        }
    }
    std::erase_if(observation_.windows, [&](const auto& entry) {
        return processes.count(entry.first.processIdentifier) == 0 || kept.count(entry.first) == 0;
    });
}

bool AccessibilityObserverRegistry::installApplicationObservers(
    const std::set<ProcessIdentifier>& processes, double deadline) {
    Accessibility& accessibility = Installed<Accessibility>::get();
    for (ProcessIdentifier pid : processes) {
        if (!(hooks_.currentTime() < deadline)) {
            return false;
        }
        AccessibilityNotificationRegistration registration = applicationRegistrations_[pid];
        double now = hooks_.currentTime();
        if (registration.retryAt && now < *registration.retryAt) {
            continue;
        }
        bool hadRetry = registration.retryAt.has_value();
        if (observers_.count(pid) == 0) {
            AXObserverResult created = accessibility.createObserver(pid, hooks_.callback);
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
            hooks_.registrationsRecovered(pid);
        }
    }
    return true;
}

void AccessibilityObserverRegistry::endObservingDepartedProcesses(
    const std::set<ProcessIdentifier>& processes) {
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
        runtime().mainQueue()->async([observer] { detach({observer}); });
        hooks_.processDeparted(pid);
    }
    for (auto it = applicationRegistrations_.begin(); it != applicationRegistrations_.end();) {
        it = processes.count(it->first) > 0 ? std::next(it) : applicationRegistrations_.erase(it);
    }
}

bool AccessibilityObserverRegistry::observeWindows(const std::vector<WindowModel>& models,
                                                   double deadline) {
    std::map<ProcessIdentifier, std::vector<WindowModel>> modelsByProcess;
    for (const WindowModel& model : models) {
        modelsByProcess[model.identity.processIdentifier].push_back(model);
    }
    for (const auto& [pid, tracked] : observers_) {
        AXObserver& observer = *tracked.observer;
        if (!(hooks_.currentTime() < deadline)) {
            return false;
        }
        std::vector<WindowObservationTarget> targets;
        std::vector<ObservedElement> wanted;
        auto own = modelsByProcess.find(pid);
        if (own != modelsByProcess.end()) {
            targets = windowObservationTargets(own->second);
            for (const WindowObservationTarget& target : targets) {
                wanted.push_back(ObservedElement{target.identity, target.element});
            }
        }
        auto observed = observation_.windowElements.find(pid);
        if (observed != observation_.windowElements.end()) {
            std::vector<ObservedElement>& previous = observed->second;
            for (auto old = previous.begin(); old != previous.end();) {
                if (!(hooks_.currentTime() < deadline)) {
                    return false;
                }
                const AXElement* now = findElement(wanted, old->identity);
                if (now == nullptr || !(*now == old->element)) {
                    unregister(observer, old->element, windowNotificationNames(),
                               holds(observation_.groupWindowElements, pid, old->element));
                    observation_.windows.erase(old->identity);
                    // Forgotten at once: a pass cut short after this point must not, on its
                    // next turn, drop again what it registered for the new element since, or
                    // an application slower than a slice would keep every refresh from ending.
                    old = previous.erase(old);
                } else {
                    ++old;
                }
            }
        }
        bool renamedUnseen = false;
        for (const WindowObservationTarget& target : targets) {
            if (!(hooks_.currentTime() < deadline)) {
                return false;
            }
            AccessibilityNotificationRegistration& registration =
                observation_.windows[target.identity];
            const bool titleWatched = registration.completed.count(titleChanged) > 0;
            if (!registerNotifications(observer, target.element, registration,
                                       windowNotificationNames(), deadline)) {
                return false;
            }
            // A window is read before its renames are watched: one renamed in between (a
            // terminal's shell titles it as soon as it starts) would keep its first title
            // until the application is read again, up to a minute later.
            if (!titleWatched && registration.completed.count(titleChanged) > 0 && !renamedUnseen) {
                renamedUnseen = renamedSinceListed(target);
            }
        }
        if (renamedUnseen && hooks_.renamedUnseen) {
            hooks_.renamedUnseen(pid);
        }
        observation_.windowElements[pid] = std::move(wanted);
    }
    return true;
}

void AccessibilityObserverRegistry::observeGroupWindowTitles(const std::vector<WindowModel>& models,
                                                             double deadline) {
    static const std::vector<std::string> names = {titleChanged};
    std::map<ProcessIdentifier, std::vector<ObservedElement>> wantedByProcess;
    std::unordered_set<WindowIdentity> wantedKeys;
    for (const WindowModel& model : models) {
        bool slack = model.applicationBundleIdentifier == std::optional<std::string>(slackBundle) &&
                     model.containerIdentity.has_value();
        if (!(slack || model.isDiscord()) ||
            model.destinationKind == WindowDestinationKind::nestedTab ||
            !model.accessibilityElement) {
            continue;
        }
        WindowIdentity key = model.hostIdentity();
        if (wantedKeys.insert(key).second) {
            wantedByProcess[key.processIdentifier].push_back(
                ObservedElement{key, *model.accessibilityElement});
        }
    }
    for (const auto& [pid, tracked] : observers_) {
        AXObserver& observer = *tracked.observer;
        if (!(hooks_.currentTime() < deadline)) {
            return;
        }
        std::vector<ObservedElement> wanted = wantedByProcess[pid];
        for (const ObservedElement& old : observation_.groupWindowElements[pid]) {
            const AXElement* now = findElement(wanted, old.identity);
            if (now == nullptr || !(*now == old.element)) {
                unregister(observer, old.element, names,
                           holds(observation_.windowElements, pid, old.element));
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

void AccessibilityObserverRegistry::observeTabBars(const std::vector<WindowModel>& models,
                                                   double deadline) {
    static const std::vector<std::string> names = {"AXValueChanged"};
    Accessibility& accessibility = Installed<Accessibility>::get();
    // Hosts in the order they first appear, with their tabs' action elements in list order.
    std::vector<std::pair<WindowIdentity, std::vector<AXElement>>> tabsByHost;
    for (const WindowModel& model : models) {
        std::optional<WindowIdentity> host = model.tabHostIdentity();
        if (!model.isTabBarTab() || !host) {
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
        if (!(hooks_.currentTime() < deadline)) {
            return;
        }
        const std::vector<ObservedTabBar>& before = observation_.observedTabBars[pid];
        std::vector<ObservedTabBar> wanted;
        for (const auto& [host, tabs] : tabsByHost) {
            if (host.processIdentifier != pid) {
                continue;
            }
            auto known = std::find_if(
                before.begin(), before.end(),
                [&host = host](const ObservedTabBar& bar) { return bar.host == host; });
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

}  // namespace vorsett
