#include "platform/x11/AtspiAccessibilityObserver.h"

#include <atspi/atspi-constants.h>
#include <gio/gio.h>

#include <algorithm>
#include <cassert>
#include <chrono>
#include <future>
#include <set>

namespace vorsett {

namespace {

using atspiWire::accessibleCall;
using atspiWire::ObjectRef;
using atspiWire::propertyCall;
using atspiWire::Reply;

const std::set<std::string>& elementNotifications() {
    static const std::set<std::string> names = {"AXValueChanged", "AXTitleChanged",
                                                "AXUIElementDestroyed"};
    return names;
}

// What a bar shows: its tabs' names, with the shown and the focused one marked.
std::string fingerprint(const std::vector<AtspiFacts>& tabs) {
    std::string print;
    for (const AtspiFacts& tab : tabs) {
        print += '\x1e' + tab.name;
        print += atspiWire::hasState(tab.states, ATSPI_STATE_SELECTED) ? "\x1f"
                                                                         "s"
                                                                       : "";
        print += atspiWire::hasState(tab.states, ATSPI_STATE_FOCUSED) ? "\x1f"
                                                                        "f"
                                                                      : "";
    }
    return print;
}

std::optional<std::string> knownFingerprint(const AtspiNode& bar) {
    const std::shared_ptr<const AtspiNode::Known>& known = bar.known();
    if (!known || !known->children) {
        return std::nullopt;
    }
    std::vector<AtspiFacts> tabs;
    for (const AXElement& tab : *known->children) {
        const AtspiNode* node = AtspiNode::of(tab);
        if (node == nullptr || !node->known()) {
            return std::nullopt;
        }
        tabs.push_back(node->known()->facts);
    }
    return fingerprint(tabs);
}

// Reads what the bar shows now; nothing when it cannot be read.
void readFingerprint(AtspiApplications& applications, const ObjectRef& bar,
                     std::function<void(std::optional<std::string>)> done) {
    std::shared_ptr<AtspiApplications> owner = applications.shared_from_this();
    owner->ask(bar.busName, {accessibleCall(bar, "GetChildren")},
               [owner, bar, done](std::vector<Reply> replies) {
                   if (!replies[0].succeeded()) {
                       done(std::nullopt);
                       return;
                   }
                   std::vector<AtspiBus::Call> calls;
                   for (const ObjectRef& tab : atspiWire::objectRefs(replies[0].value)) {
                       calls.push_back(propertyCall(tab, "Name"));
                       calls.push_back(accessibleCall(tab, "GetState"));
                   }
                   owner->ask(bar.busName, calls, [done](std::vector<Reply> replies) {
                       std::vector<AtspiFacts> tabs;
                       for (std::size_t i = 0; i + 1 < replies.size(); i += 2) {
                           auto name = atspiWire::stringValue(replies[i].value);
                           auto states = atspiWire::states(replies[i + 1].value);
                           if (replies[i].timedOut || replies[i + 1].timedOut) {
                               done(std::nullopt);
                               return;
                           }
                           if (name && states) {
                               AtspiFacts facts;
                               facts.name = *name;
                               facts.states = *states;
                               tabs.push_back(std::move(facts));
                           }
                       }
                       done(fingerprint(tabs));
                   });
               });
}

}  // namespace

std::shared_ptr<AtspiAccessibilityObserver> AtspiAccessibilityObserver::make(
    ProcessIdentifier processIdentifier, AXObserverCallback callback,
    std::function<Runtime&()> runtime,
    const std::function<AXObserverResult(AXObserverCallback)>& windows,
    std::shared_ptr<AtspiBus> bus, std::shared_ptr<AtspiApplications> applications) {
    std::shared_ptr<AtspiAccessibilityObserver> observer(
        new AtspiAccessibilityObserver(processIdentifier, std::move(callback), std::move(runtime),
                                       std::move(bus), std::move(applications)));
    std::weak_ptr<AtspiAccessibilityObserver> weak = observer;
    AXObserverResult forwarded =
        windows([weak](AXObserver&, const AXElement& element, const std::string& notification,
                       const std::weak_ptr<void>& context) {
            if (auto self = weak.lock()) {
                self->callback_(*self, element, notification, context);
            }
        });
    if (forwarded.error != AXError::success || !forwarded.observer) {
        return nullptr;
    }
    observer->windows_ = std::move(forwarded.observer);
    if (observer->bus_) {
        observer->sinkToken_ = observer->bus_->addEventSink([weak](const AtspiBus::Event& event) {
            if (auto self = weak.lock()) {
                self->handle(event);
            }
        });
        observer->bus_->post([weak] {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            self->resumedToken_ =
                self->applications_->addResumedHandler([weak](const std::string& name) {
                    if (auto self = weak.lock()) {
                        self->resumed(name);
                    }
                });
        });
    }
    return observer;
}

AtspiAccessibilityObserver::AtspiAccessibilityObserver(
    ProcessIdentifier processIdentifier, AXObserverCallback callback,
    std::function<Runtime&()> runtime, std::shared_ptr<AtspiBus> bus,
    std::shared_ptr<AtspiApplications> applications)
    : processIdentifier_(processIdentifier),
      callback_(std::move(callback)),
      runtime_(std::move(runtime)),
      bus_(std::move(bus)),
      applications_(std::move(applications)) {}

AtspiAccessibilityObserver::~AtspiAccessibilityObserver() {
    if (bus_) {
        bus_->removeEventSink(sinkToken_);
        bus_->post([applications = applications_, token = resumedToken_] {
            applications->removeResumedHandler(token);
        });
    }
}

AXError AtspiAccessibilityObserver::addNotification(const AXElement& element,
                                                    const std::string& notification,
                                                    std::weak_ptr<void> context) {
    const AtspiNode* node = AtspiNode::of(element);
    if (node == nullptr) {
        return windows_->addNotification(element, notification, std::move(context));
    }
    if (node->pid() != processIdentifier_) {
        return AXError::illegalArgument;
    }
    if (!elementNotifications().contains(notification)) {
        return AXError::notificationUnsupported;
    }
    Registration added{element, node->ref(), notification, std::move(context)};
    {
        std::lock_guard lock(mutex_);
        for (const Registration& registration : registrations_) {
            if (registration.element == element && registration.notification == notification) {
                return AXError::notificationAlreadyRegistered;
            }
        }
        registrations_.push_back(added);
    }
    if (notification == "AXValueChanged") {
        // What the bar shows now, so that a change after this is seen as
        // one: from the read that found the bar, or read now, waiting for it
        // as briefly as any read waits.
        std::optional<std::string> known = knownFingerprint(*node);
        auto read = std::make_shared<std::promise<void>>();
        std::future<void> finished = read->get_future();
        bus_->post([applications = applications_, shown = added.shown, ref = added.ref, known,
                    read] {
            if (known || applications->isStalled(ref.busName)) {
                *shown = known;
                read->set_value();
                return;
            }
            readFingerprint(*applications, ref, [shown, read](std::optional<std::string> print) {
                if (!shown->has_value()) {
                    *shown = std::move(print);
                }
                read->set_value();
            });
        });
        finished.wait_for(std::chrono::duration<double>(initialReadSeconds));
    }
    return AXError::success;
}

AXError AtspiAccessibilityObserver::removeNotification(const AXElement& element,
                                                       const std::string& notification) {
    if (AtspiNode::of(element) == nullptr) {
        return windows_->removeNotification(element, notification);
    }
    std::lock_guard lock(mutex_);
    auto found = std::find_if(
        registrations_.begin(), registrations_.end(), [&](const Registration& registration) {
            return registration.element == element && registration.notification == notification;
        });
    if (found == registrations_.end()) {
        return AXError::notificationNotRegistered;
    }
    registrations_.erase(found);
    return AXError::success;
}

void AtspiAccessibilityObserver::attachToMainRunLoop() {
    windows_->attachToMainRunLoop();
    std::lock_guard lock(mutex_);
    attached_ = true;
}

void AtspiAccessibilityObserver::detachFromMainRunLoop() {
    windows_->detachFromMainRunLoop();
    std::lock_guard lock(mutex_);
    attached_ = false;
}

bool AtspiAccessibilityObserver::isAttachedToMainRunLoop() const {
    std::lock_guard lock(mutex_);
    return attached_;
}

std::vector<AtspiAccessibilityObserver::Registration> AtspiAccessibilityObserver::registrations(
    const std::string& notification) {
    std::lock_guard lock(mutex_);
    std::vector<Registration> found;
    if (!attached_) {
        return found;
    }
    for (const Registration& registration : registrations_) {
        if (notification.empty() || registration.notification == notification) {
            found.push_back(registration);
        }
    }
    return found;
}

void AtspiAccessibilityObserver::handle(const AtspiBus::Event& event) {
    assert(bus_->isOnThread() && "events arrive on the bus's thread");
    // Every observer hears every application's events; only those of its
    // own application (its bus name) are worth a look.
    std::vector<Registration> ours;
    for (Registration& registration : registrations("")) {
        if (registration.ref.busName == event.sender) {
            ours.push_back(std::move(registration));
        }
    }
    if (ours.empty()) {
        return;
    }
    const bool renamed = event.member == "PropertyChange" && event.detail == "accessible-name";
    const bool defunct =
        event.member == "StateChanged" && event.detail == "defunct" && event.detail1 != 0;
    const bool removed = event.member == "ChildrenChanged" && event.detail == "remove";
    bool hasBars = false;
    for (const Registration& registration : ours) {
        const bool here = registration.ref.path == event.path;
        if (registration.notification == "AXTitleChanged" && here && renamed) {
            deliver(registration);
        } else if (registration.notification == "AXUIElementDestroyed" &&
                   ((here && defunct) || (removed && event.subject == registration.ref))) {
            deliver(registration);
        }
        hasBars = hasBars || registration.notification == "AXValueChanged";
    }
    if (hasBars) {
        scheduleCheck();
    }
}

void AtspiAccessibilityObserver::scheduleCheck() {
    if (checkScheduled_) {
        return;
    }
    checkScheduled_ = true;
    std::weak_ptr<AtspiAccessibilityObserver> weak = weak_from_this();
    bus_->postAfter(checkDelayMilliseconds, [weak] {
        if (auto self = weak.lock()) {
            self->checkScheduled_ = false;
            self->checkBars();
        }
    });
}

void AtspiAccessibilityObserver::checkBars() {
    std::weak_ptr<AtspiAccessibilityObserver> weak = weak_from_this();
    for (const Registration& bar : registrations("AXValueChanged")) {
        if (applications_->isStalled(bar.ref.busName)) {
            continue;  // looked at when it answers again
        }
        readFingerprint(*applications_, bar.ref, [weak, bar](std::optional<std::string> shown) {
            auto self = weak.lock();
            if (!self || !shown) {
                return;  // a bar that does not answer now is looked at next time
            }
            const bool changed = bar.shown->has_value() && **bar.shown != *shown;
            *bar.shown = std::move(shown);
            if (changed) {
                self->deliver(bar);
            }
        });
    }
}

void AtspiAccessibilityObserver::resumed(const std::string& busName) {
    for (const Registration& bar : registrations("AXValueChanged")) {
        if (bar.ref.busName == busName) {
            bar.shown->reset();
            deliver(bar);
        }
    }
    scheduleCheck();
}

void AtspiAccessibilityObserver::deliver(const Registration& registration) {
    {
        std::lock_guard lock(mutex_);
        if (*registration.pending) {
            return;  // merges into the delivery already on its way
        }
        *registration.pending = true;
    }
    std::weak_ptr<AtspiAccessibilityObserver> weak = weak_from_this();
    runtime_().mainQueue()->async([weak, registration] {
        std::shared_ptr<AtspiAccessibilityObserver> self = weak.lock();
        if (!self) {
            return;
        }
        {
            std::lock_guard lock(self->mutex_);
            *registration.pending = false;
        }
        if (!self->isAttachedToMainRunLoop()) {
            return;
        }
        self->callback_(*self, registration.element, registration.notification,
                        registration.context);
    });
}

}  // namespace vorsett
