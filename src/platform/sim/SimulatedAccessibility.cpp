#include <algorithm>

#include "platform/sim/SimulatedDesktop.h"
#include "platform/sim/SimulatedObserver.h"
#include "platform/sim/SimulatedPorts.h"

namespace vorsett {

namespace {

// What a call waits for when its element has no time-out of its own.
constexpr float systemDefaultMessagingTimeout = 6.0f;

}  // namespace

AXError SimulatedDesktop::request(const AXElement& element, bool counted,
                                  const std::function<AXError(SimulatedNode&, Outbox&)>& body) {
    runDueChanges();
    std::shared_ptr<SimulatedNode> node;
    double wait = 0;
    bool timesOut = false;
    {
        std::lock_guard lock(mutex_);
        node = nodeOf(element);
        if (!node) {
            return AXError::illegalArgument;
        }
        Process* process = findProcess(node->processIdentifier());
        if (counted) {
            ++requestsServed_;
            if (process != nullptr) {
                ++process->requestsServed;
            }
        }
        if (!trusted_) {
            return AXError::apiDisabled;
        }
        if (process == nullptr || process->facts.isTerminated || node->destroyed) {
            return AXError::invalidUIElement;
        }
        double timeout =
            node->messagingTimeout > 0 ? node->messagingTimeout : systemDefaultMessagingTimeout;
        if (process->unresponsive || process->latency > timeout) {
            wait = timeout;
            timesOut = true;
        } else {
            wait = process->latency;
        }
    }
    // The other application takes its time without holding up the desktop.
    if (wait > 0) {
        runtime().sleep(wait);
    }
    if (timesOut) {
        return AXError::cannotComplete;
    }
    Outbox outbox;
    AXError error;
    {
        std::lock_guard lock(mutex_);
        Process* process = findProcess(node->processIdentifier());
        if (process == nullptr || process->facts.isTerminated || node->destroyed) {
            error = AXError::invalidUIElement;
        } else if (process->failingRequests != AXError::success) {
            error = process->failingRequests;
        } else {
            // Focus requested earlier may have arrived by now.
            settleFocus(outbox);
            error = body(*node, outbox);
        }
    }
    flush(outbox);
    return error;
}

std::size_t SimulatedDesktop::observerCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(
        observers_.begin(), observers_.end(), [](const auto& weak) { return !weak.expired(); }));
}

std::size_t SimulatedDesktop::registrationCount(const AXElement& element,
                                                const std::string& name) const {
    std::lock_guard lock(mutex_);
    auto node = nodeOf(element);
    std::size_t count = 0;
    for (const auto& weak : observers_) {
        if (auto observer = weak.lock()) {
            for (const auto& registration : observer->registrations) {
                count += registration.node == node && registration.name == name ? 1 : 0;
            }
        }
    }
    return count;
}

// ---- The port ------------------------------------------------------------------

bool SimulatedAccessibility::isProcessTrusted() {
    std::lock_guard lock(desktop_.mutex_);
    return desktop_.trusted_;
}

bool SimulatedAccessibility::isProcessTrustedWithPrompt(bool prompt) {
    std::lock_guard lock(desktop_.mutex_);
    if (prompt && !desktop_.trusted_) {
        ++desktop_.promptCount_;
    }
    return desktop_.trusted_;
}

AXElement SimulatedAccessibility::applicationElement(ProcessIdentifier processIdentifier) {
    std::lock_guard lock(desktop_.mutex_);
    if (const auto* process = desktop_.findProcess(processIdentifier)) {
        return AXElement(process->applicationNode);
    }
    // Any number makes an element; requests to it fail later.
    auto& node = desktop_.unknownApplications_[processIdentifier];
    if (!node) {
        node = desktop_.makeNode(processIdentifier, SimulatedNode::Kind::application);
    }
    return AXElement(node);
}

std::optional<ProcessIdentifier> SimulatedAccessibility::processIdentifier(
    const AXElement& element) {
    std::lock_guard lock(desktop_.mutex_);
    auto node = desktop_.nodeOf(element);
    if (!node) {
        return std::nullopt;
    }
    return node->processIdentifier();
}

AXError SimulatedAccessibility::setMessagingTimeout(const AXElement& element, float seconds) {
    std::lock_guard lock(desktop_.mutex_);
    auto node = desktop_.nodeOf(element);
    if (!node || !(seconds >= 0)) {
        return AXError::illegalArgument;
    }
    node->messagingTimeout = seconds;
    return AXError::success;
}

AXAttributeResult SimulatedAccessibility::copyAttributeValue(const AXElement& element,
                                                             const std::string& attribute) {
    AXAttributeResult result;
    result.error = desktop_.request(element, true, [&](SimulatedNode& node, auto&) {
        result = desktop_.readAttribute(node, attribute);
        return result.error;
    });
    if (result.error != AXError::success) {
        result.value.reset();
    }
    return result;
}

AXError SimulatedAccessibility::setAttributeValue(const AXElement& element,
                                                  const std::string& attribute,
                                                  const AXValue& value) {
    return desktop_.request(element, true, [&](SimulatedNode& node, auto& outbox) {
        return desktop_.writeAttribute(node, attribute, value, outbox);
    });
}

AXActionNamesResult SimulatedAccessibility::copyActionNames(const AXElement& element) {
    AXActionNamesResult result;
    result.error = desktop_.request(element, true, [&](SimulatedNode& node, auto&) {
        result.names = desktop_.actionNames(node);
        return AXError::success;
    });
    if (result.error != AXError::success) {
        result.names.reset();
    }
    return result;
}

AXError SimulatedAccessibility::performAction(const AXElement& element, const std::string& action) {
    return desktop_.request(element, true, [&](SimulatedNode& node, auto& outbox) {
        const AXError error = desktop_.perform(node, action, outbox);
        return error == AXError::success && node.lateActions.contains(action)
                   ? AXError::cannotComplete
                   : error;
    });
}

AXObserverResult SimulatedAccessibility::createObserver(ProcessIdentifier processIdentifier,
                                                        AXObserverCallback callback) {
    std::lock_guard lock(desktop_.mutex_);
    const auto* process = desktop_.findProcess(processIdentifier);
    if (process == nullptr || process->facts.isTerminated || !callback) {
        return AXObserverResult{AXError::illegalArgument, nullptr};
    }
    if (!desktop_.trusted_) {
        return AXObserverResult{AXError::apiDisabled, nullptr};
    }
    if (process->observerCreationFails) {
        return AXObserverResult{AXError::cannotComplete, nullptr};
    }
    auto observer = std::make_shared<SimulatedObserver>(desktop_.weak_from_this(),
                                                        processIdentifier, std::move(callback));
    desktop_.observers_.push_back(observer);
    return AXObserverResult{AXError::success, observer};
}

// ---- Observers -----------------------------------------------------------------

AXError SimulatedObserver::addNotification(const AXElement& element,
                                           const std::string& notification,
                                           std::weak_ptr<void> context) {
    auto desktop = desktop_.lock();
    if (!desktop) {
        return AXError::invalidUIElementObserver;
    }
    {
        std::lock_guard lock(desktop->mutex_);
        auto node = desktop->nodeOf(element);
        if (!node || node->processIdentifier() != process_) {
            return AXError::illegalArgument;
        }
    }
    // Registering is a message to the application: it takes its latency
    // and can time out like any request, but is not counted as one.
    return desktop->request(element, false, [&](SimulatedNode& node, auto&) {
        const auto* process = desktop->findProcess(process_);
        if (process->unsupportedNotifications.count(notification) > 0 ||
            !desktop->supportsNotification(node, notification)) {
            return AXError::notificationUnsupported;
        }
        if (process->failingRegistrations != AXError::success) {
            return process->failingRegistrations;
        }
        for (const auto& registration : registrations) {
            if (registration.node.get() == &node && registration.name == notification) {
                return AXError::notificationAlreadyRegistered;
            }
        }
        registrations.push_back(Registration{desktop->nodeOf(element), notification,
                                             std::move(context),
                                             std::make_shared<std::atomic<bool>>(true)});
        return AXError::success;
    });
}

AXError SimulatedObserver::removeNotification(const AXElement& element,
                                              const std::string& notification) {
    auto desktop = desktop_.lock();
    if (!desktop) {
        return AXError::invalidUIElementObserver;
    }
    std::lock_guard lock(desktop->mutex_);
    auto node = desktop->nodeOf(element);
    if (!node) {
        return AXError::illegalArgument;
    }
    auto at = std::find_if(registrations.begin(), registrations.end(), [&](const auto& entry) {
        return entry.node == node && entry.name == notification;
    });
    if (at == registrations.end()) {
        return AXError::notificationNotRegistered;
    }
    at->active->store(false);
    registrations.erase(at);
    return node->destroyed ? AXError::invalidUIElement : AXError::success;
}

}  // namespace vorsett
