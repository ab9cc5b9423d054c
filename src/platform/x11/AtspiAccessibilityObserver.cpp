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
                self->callBack(element, notification, context);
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
    : X11PortObserver(processIdentifier, std::move(callback), std::move(runtime)),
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
        AXError error = windows_->addNotification(element, notification, context);
        // Kept here too, for the windows the tree shows after the X side did
        // (`treeGrew`); such a registration has no element of the tree.
        if (error == AXError::success && notification == "AXWindowCreated") {
            addRegistration({element, notification, std::move(context), {}});
        }
        return error;
    }
    if (node->pid() != processIdentifier()) {
        return AXError::illegalArgument;
    }
    if (!elementNotifications().contains(notification)) {
        return AXError::notificationUnsupported;
    }
    Registration added{element, notification, std::move(context), {node->ref()}};
    if (AXError error = addRegistration(added); error != AXError::success) {
        return error;
    }
    if (notification == "AXValueChanged") {
        // What the bar shows now, so that a change after this is seen as
        // one: from the read that found the bar, or read now, waiting for it
        // as briefly as any read waits.
        std::optional<std::string> known = knownFingerprint(*node);
        auto read = std::make_shared<std::promise<void>>();
        std::future<void> finished = read->get_future();
        bus_->post([applications = applications_, shown = added.extra.shown, ref = added.extra.ref,
                    known, read] {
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
        X11PortObserver::removeNotification(element, notification);  // when kept here too
        return windows_->removeNotification(element, notification);
    }
    return X11PortObserver::removeNotification(element, notification);
}

void AtspiAccessibilityObserver::attachToMainRunLoop() {
    windows_->attachToMainRunLoop();
    X11PortObserver::attachToMainRunLoop();
}

void AtspiAccessibilityObserver::detachFromMainRunLoop() {
    windows_->detachFromMainRunLoop();
    X11PortObserver::detachFromMainRunLoop();
}

std::vector<AtspiAccessibilityObserver::Registration> AtspiAccessibilityObserver::registrations(
    const std::string& notification) const {
    return attachedRegistrations([&](const Registration& registration) {
        return notification.empty() || registration.notification == notification;
    });
}

void AtspiAccessibilityObserver::handle(const AtspiBus::Event& event) {
    assert(bus_->isOnThread() && "events arrive on the bus's thread");
    // A child added to a root: a top-level window to an application's tree,
    // or an application to the registry's list; either way the child is the
    // application's.
    if (event.member == "ChildrenChanged" && event.detail == "add" &&
        event.path == atspiWire::rootPath && event.subject) {
        treeGrew(event.subject->busName);
    }
    // Every observer hears every application's events; only those of its
    // own application (its bus name) are worth a look.
    std::vector<Registration> ours;
    for (Registration& registration : registrations("")) {
        if (registration.extra.ref.busName == event.sender) {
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
        const bool here = registration.extra.ref.path == event.path;
        if (registration.notification == "AXTitleChanged" && here && renamed) {
            deliver(registration);
        } else if (registration.notification == "AXUIElementDestroyed" &&
                   ((here && defunct) || (removed && event.subject == registration.extra.ref))) {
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
    if (barsBeingRead_ > 0) {
        // A look is under way; it may have read the bars before this event's
        // change, so one more follows it. Looks never overlap: an application
        // that sends events faster than its bars are read would otherwise
        // have a new look's calls sent every delay, with nothing to bound
        // the answers waiting.
        checkAfterReads_ = true;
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
        if (applications_->isStalled(bar.extra.ref.busName)) {
            continue;  // looked at when it answers again
        }
        ++barsBeingRead_;
        readFingerprint(
            *applications_, bar.extra.ref, [weak, bar](std::optional<std::string> shown) {
                auto self = weak.lock();
                if (!self) {
                    return;
                }
                self->barRead();
                if (!shown) {
                    return;  // a bar that does not answer now is looked at next time
                }
                const bool changed = bar.extra.shown->has_value() && **bar.extra.shown != *shown;
                *bar.extra.shown = std::move(shown);
                if (changed) {
                    self->deliver(bar);
                }
            });
    }
}

void AtspiAccessibilityObserver::barRead() {
    assert(barsBeingRead_ > 0 && "a read ends that was started");
    if (--barsBeingRead_ == 0 && checkAfterReads_) {
        checkAfterReads_ = false;
        scheduleCheck();
    }
}

void AtspiAccessibilityObserver::resumed(const std::string& busName) {
    for (const Registration& bar : registrations("AXValueChanged")) {
        if (bar.extra.ref.busName == busName) {
            bar.extra.shown->reset();
            deliver(bar);
        }
    }
    scheduleCheck();
}

void AtspiAccessibilityObserver::treeGrew(const std::string& busName) {
    auto tell = [](AtspiAccessibilityObserver& self) {
        for (const Registration& registration : self.registrations("AXWindowCreated")) {
            if (registration.extra.ref.busName.empty()) {
                self.deliver(registration);
            }
        }
    };
    if (std::optional<ProcessIdentifier> owner = bus_->processOf(busName)) {
        if (*owner == processIdentifier()) {
            tell(*this);
        }
        return;
    }
    // An application new to the bus: its process is known once the
    // registry's list has been read again (one read, for every observer).
    std::weak_ptr<AtspiAccessibilityObserver> weak = weak_from_this();
    bus_->applications([weak, busName, tell](std::optional<AtspiBus::ApplicationList> listed) {
        auto self = weak.lock();
        if (!self || !listed) {
            return;
        }
        for (const auto& [name, owner] : *listed) {
            if (name == busName && owner == self->processIdentifier()) {
                tell(*self);
                return;
            }
        }
    });
}

void AtspiAccessibilityObserver::deliver(const Registration& registration) {
    {
        std::lock_guard lock(mutex_);
        if (*registration.extra.pending) {
            return;  // merges into the delivery already on its way
        }
        *registration.extra.pending = true;
    }
    // `arrived` runs only while the observer is held.
    deliverOnMainQueue(weak_from_this(), registration.element, registration.notification,
                       {registration.context}, [this, pending = registration.extra.pending] {
                           std::lock_guard lock(mutex_);
                           *pending = false;
                       });
}

}  // namespace vorsett
