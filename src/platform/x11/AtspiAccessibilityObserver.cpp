#include "platform/x11/AtspiAccessibilityObserver.h"

#include <atspi/atspi.h>

#include <algorithm>
#include <cassert>
#include <set>
#include <string_view>

#include "platform/x11/AtspiTree.h"

namespace vorsett {

namespace {

const std::set<std::string>& elementNotifications() {
    static const std::set<std::string> names = {"AXValueChanged", "AXTitleChanged",
                                                "AXUIElementDestroyed"};
    return names;
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::shared_ptr<AtspiAccessibilityObserver> AtspiAccessibilityObserver::make(
    ProcessIdentifier processIdentifier, AXObserverCallback callback,
    std::function<Runtime&()> runtime,
    const std::function<AXObserverResult(AXObserverCallback)>& windows,
    std::shared_ptr<AtspiConnection> atspi) {
    std::shared_ptr<AtspiAccessibilityObserver> observer(new AtspiAccessibilityObserver(
        processIdentifier, std::move(callback), std::move(runtime), std::move(atspi)));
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
    if (observer->atspi_) {
        observer->sinkToken_ = observer->atspi_->addEventSink([weak](const AtspiEvent& event) {
            if (auto self = weak.lock()) {
                self->handle(event);
            }
        });
        observer->pollerToken_ = observer->atspi_->addPoller([weak] {
            if (auto self = weak.lock()) {
                self->poll();
            }
        });
    }
    return observer;
}

AtspiAccessibilityObserver::AtspiAccessibilityObserver(ProcessIdentifier processIdentifier,
                                                       AXObserverCallback callback,
                                                       std::function<Runtime&()> runtime,
                                                       std::shared_ptr<AtspiConnection> atspi)
    : processIdentifier_(processIdentifier),
      callback_(std::move(callback)),
      runtime_(std::move(runtime)),
      atspi_(std::move(atspi)) {}

AtspiAccessibilityObserver::~AtspiAccessibilityObserver() {
    if (atspi_) {
        atspi_->removeEventSink(sinkToken_);
        atspi_->removePoller(pollerToken_);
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
    Registration added{element, node->key(), notification, std::move(context)};
    {
        std::lock_guard lock(mutex_);
        for (const Registration& registration : registrations_) {
            if (registration.element == element && registration.notification == notification) {
                return AXError::notificationAlreadyRegistered;
            }
        }
    }
    if (notification == "AXValueChanged") {
        // What the bar shows now, so that a change before the first poll is
        // seen as one.
        auto shown = added.shown;
        atspi_->run(AtspiConnection::minimumReplySeconds,
                    [shown, element] { *shown = AtspiTree::fingerprint(*AtspiNode::of(element)); });
    }
    std::lock_guard lock(mutex_);
    for (const Registration& registration : registrations_) {
        if (registration.element == element && registration.notification == notification) {
            return AXError::notificationAlreadyRegistered;
        }
    }
    registrations_.push_back(std::move(added));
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

void AtspiAccessibilityObserver::handle(const AtspiEvent& event) {
    assert(atspi_->isOnThread() && "events arrive on the connection's thread");
    std::string_view type = event.type != nullptr ? event.type : "";
    const AtspiNode::Key source = AtspiNode::keyOf(event.source);
    const bool childrenChanged = startsWith(type, "object:children-changed");
    const bool renamed = startsWith(type, "object:property-change:accessible-name");
    const bool selected = startsWith(type, "object:state-changed:selected");
    const bool defunct = startsWith(type, "object:state-changed:defunct") && event.detail1 != 0;
    // A child that went away is named in the event's data.
    AtspiNode::Key removed;
    if (childrenChanged && startsWith(type, "object:children-changed:remove") &&
        G_VALUE_HOLDS_OBJECT(&event.any_data)) {
        removed =
            AtspiNode::keyOf(static_cast<AtspiAccessible*>(g_value_get_object(&event.any_data)));
    }

    std::vector<Registration> matched;
    bool needsParent = false;
    {
        std::lock_guard lock(mutex_);
        if (!attached_) {
            return;
        }
        // Every observer hears every application's events; only those of its
        // own application (its bus name) are worth a look.
        bool ours = false;
        for (const Registration& registration : registrations_) {
            ours = ours || registration.key.first == source.first;
            if (registration.notification == "AXValueChanged") {
                needsParent = needsParent || renamed || selected;
            }
        }
        if (!ours) {
            return;
        }
    }
    // A tab's own change (its name, its selection) is a change of its bar.
    AtspiNode::Key parent;
    if (needsParent && event.source != nullptr) {
        GError* error = nullptr;
        AtspiAccessible* object = atspi_accessible_get_parent(event.source, &error);
        g_clear_error(&error);
        if (object != nullptr) {
            parent = AtspiNode::keyOf(object);
            g_object_unref(object);
        }
    }
    {
        std::lock_guard lock(mutex_);
        for (const Registration& registration : registrations_) {
            const AtspiNode::Key& key = registration.key;
            bool hit = false;
            if (registration.notification == "AXValueChanged") {
                hit = (key == source && (childrenChanged || selected || renamed)) ||
                      (key == parent && (renamed || selected));
            } else if (registration.notification == "AXTitleChanged") {
                hit = key == source && renamed;
            } else if (registration.notification == "AXUIElementDestroyed") {
                hit = (key == source && defunct) || key == removed;
            }
            if (hit && !*registration.pending) {
                *registration.pending = true;
                matched.push_back(registration);
            }
        }
    }
    for (const Registration& registration : matched) {
        if (registration.notification == "AXValueChanged") {
            // The change is delivered now; the next poll must not see it again.
            *registration.shown = AtspiTree::fingerprint(*AtspiNode::of(registration.element));
        }
        deliver(registration);
    }
}

void AtspiAccessibilityObserver::poll() {
    std::vector<Registration> bars;
    {
        std::lock_guard lock(mutex_);
        if (!attached_) {
            return;
        }
        for (const Registration& registration : registrations_) {
            if (registration.notification == "AXValueChanged") {
                bars.push_back(registration);
            }
        }
    }
    for (std::size_t checked = 0; checked < std::min(bars.size(), tabBarsPerPoll); ++checked) {
        const Registration& bar = bars[pollCursor_++ % bars.size()];
        std::optional<std::string> shown = AtspiTree::fingerprint(*AtspiNode::of(bar.element));
        if (!shown) {
            continue;  // a bar that does not answer now is looked at next time
        }
        bool changed = bar.shown->has_value() && **bar.shown != *shown;
        *bar.shown = std::move(shown);
        bool deliverIt = false;
        {
            std::lock_guard lock(mutex_);
            if (changed && !*bar.pending) {
                *bar.pending = true;
                deliverIt = true;
            }
        }
        if (deliverIt) {
            deliver(bar);
        }
    }
}

void AtspiAccessibilityObserver::deliver(const Registration& registration) {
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
