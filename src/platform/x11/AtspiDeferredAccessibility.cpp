#include "platform/x11/AtspiDeferredAccessibility.h"

#include <vector>

#include "platform/x11/AtspiAccessibility.h"
#include "platform/x11/AtspiBus.h"
#include "platform/x11/AtspiBusConnector.h"
#include "platform/x11/AtspiNode.h"
#include "platform/x11/X11Accessibility.h"

namespace vorsett {

namespace {

// An observer made before the accessibility bus answered. It watches the X
// windows until the first element of an application's own tree is
// registered, which can only happen once the bus is there; it then moves
// every registration to an observer that also hears the tree's events.
class DeferredObserver final : public AXObserver,
                               public std::enable_shared_from_this<DeferredObserver> {
  public:
    using Tabs = std::function<std::shared_ptr<AtspiAccessibility>()>;

    static AXObserverResult make(Accessibility& windows, ProcessIdentifier pid,
                                 AXObserverCallback callback, Tabs tabs) {
        std::shared_ptr<DeferredObserver> observer(
            new DeferredObserver(pid, std::move(callback), std::move(tabs)));
        AXObserverResult inner = windows.createObserver(pid, observer->forwarding());
        if (inner.error != AXError::success || !inner.observer) {
            return inner;
        }
        observer->inner_ = std::move(inner.observer);
        return {AXError::success, observer};
    }

    ProcessIdentifier processIdentifier() const override { return pid_; }

    AXError addNotification(const AXElement& element, const std::string& notification,
                            std::weak_ptr<void> context) override {
        std::shared_ptr<AXObserver> inner = innerFor(element);
        const AXError error = inner->addNotification(element, notification, context);
        if (error == AXError::success) {
            std::lock_guard lock(mutex_);
            registrations_.push_back({element, notification, std::move(context)});
        }
        return error;
    }

    AXError removeNotification(const AXElement& element, const std::string& notification) override {
        std::shared_ptr<AXObserver> inner;
        {
            std::lock_guard lock(mutex_);
            std::erase_if(registrations_, [&](const Registration& registration) {
                return registration.element == element && registration.notification == notification;
            });
            inner = inner_;
        }
        return inner->removeNotification(element, notification);
    }

    void attachToMainRunLoop() override {
        std::lock_guard lock(mutex_);
        attached_ = true;
        inner_->attachToMainRunLoop();
    }
    void detachFromMainRunLoop() override {
        std::lock_guard lock(mutex_);
        attached_ = false;
        inner_->detachFromMainRunLoop();
    }
    bool isAttachedToMainRunLoop() const override {
        std::lock_guard lock(mutex_);
        return attached_;
    }

  private:
    struct Registration {
        AXElement element;
        std::string notification;
        std::weak_ptr<void> context;
    };

    DeferredObserver(ProcessIdentifier pid, AXObserverCallback callback, Tabs tabs)
        : pid_(pid), callback_(std::move(callback)), tabs_(std::move(tabs)) {}

    // The owner sees its own observer in every notice, whichever one heard it.
    AXObserverCallback forwarding() {
        return [weak = weak_from_this()](AXObserver&, const AXElement& element,
                                         const std::string& notification,
                                         const std::weak_ptr<void>& context) {
            if (auto self = weak.lock()) {
                self->callback_(*self, element, notification, context);
            }
        };
    }

    // The observer to register `element` with: the one of the tree once an
    // element of the tree comes, made then and given every registration so far.
    std::shared_ptr<AXObserver> innerFor(const AXElement& element) {
        std::lock_guard lock(mutex_);
        if (upgraded_ || AtspiNode::of(element) == nullptr) {
            return inner_;
        }
        std::shared_ptr<AtspiAccessibility> tabs = tabs_();
        if (!tabs) {
            return inner_;
        }
        AXObserverResult made = tabs->createObserver(pid_, forwarding());
        if (made.error != AXError::success || !made.observer) {
            return inner_;
        }
        for (const Registration& registration : registrations_) {
            made.observer->addNotification(registration.element, registration.notification,
                                           registration.context);
        }
        if (attached_) {
            made.observer->attachToMainRunLoop();
            inner_->detachFromMainRunLoop();
        }
        inner_ = std::move(made.observer);
        upgraded_ = true;
        return inner_;
    }

    const ProcessIdentifier pid_;
    const AXObserverCallback callback_;
    const Tabs tabs_;

    mutable std::mutex mutex_;
    std::shared_ptr<AXObserver> inner_;  // guarded by mutex_
    std::vector<Registration> registrations_;
    bool attached_ = false;
    bool upgraded_ = false;
};

}  // namespace

AtspiDeferredAccessibility::AtspiDeferredAccessibility(std::shared_ptr<X11Connection> connection,
                                                       std::function<Runtime&()> runtime,
                                                       std::shared_ptr<X11EventHub> events,
                                                       AtspiBusConnector::Opener open)
    : connection_(std::move(connection)),
      runtime_(std::move(runtime)),
      windows_(std::make_shared<X11Accessibility>(connection_, runtime_, std::move(events))) {
    if (!open) {
        open = AtspiBus::open;
    }
    // The connector holds this port only by a raw pointer: the port stops
    // the connector's work before it goes (see the destructor).
    connector_ = AtspiBusConnector::start(
        runtime_(), std::move(open),
        [this](std::shared_ptr<AtspiBus> bus) { connected(std::move(bus)); });
}

AtspiDeferredAccessibility::~AtspiDeferredAccessibility() {
    std::shared_ptr<AtspiBusConnector> connector;
    {
        std::lock_guard lock(mutex_);
        connector = std::move(connector_);
    }
    // An attempt under way finishes before the port goes.
    connector->stopAndWait();
}

void AtspiDeferredAccessibility::connected(std::shared_ptr<AtspiBus> bus) {
    auto tabs =
        std::make_shared<AtspiAccessibility>(connection_, windows_, std::move(bus), runtime_);
    std::lock_guard lock(mutex_);
    tabs_ = std::move(tabs);
}

std::optional<std::string> AtspiDeferredAccessibility::tabsUnavailableReason() const {
    if (current() != windows_) {
        return std::nullopt;
    }
    std::lock_guard lock(mutex_);
    return connector_ ? connector_->whyNotYet() : std::nullopt;
}

std::shared_ptr<Accessibility> AtspiDeferredAccessibility::current() const {
    std::lock_guard lock(mutex_);
    if (tabs_) {
        return tabs_;
    }
    return windows_;
}

bool AtspiDeferredAccessibility::windowsShowTheirTabBars() const {
    return current()->windowsShowTheirTabBars();
}

AXElement AtspiDeferredAccessibility::applicationElement(ProcessIdentifier processIdentifier) {
    return current()->applicationElement(processIdentifier);
}

std::optional<ProcessIdentifier> AtspiDeferredAccessibility::processIdentifier(
    const AXElement& element) {
    return current()->processIdentifier(element);
}

AXError AtspiDeferredAccessibility::setMessagingTimeout(const AXElement& element, float seconds) {
    return current()->setMessagingTimeout(element, seconds);
}

AXAttributeResult AtspiDeferredAccessibility::copyAttributeValue(const AXElement& element,
                                                                 const std::string& attribute) {
    return current()->copyAttributeValue(element, attribute);
}

AXError AtspiDeferredAccessibility::setAttributeValue(const AXElement& element,
                                                      const std::string& attribute,
                                                      const AXValue& value) {
    return current()->setAttributeValue(element, attribute, value);
}

AXActionNamesResult AtspiDeferredAccessibility::copyActionNames(const AXElement& element) {
    return current()->copyActionNames(element);
}

AXError AtspiDeferredAccessibility::performAction(const AXElement& element,
                                                  const std::string& action) {
    return current()->performAction(element, action);
}

AXObserverResult AtspiDeferredAccessibility::makeObserver(ProcessIdentifier processIdentifier,
                                                          AXObserverCallback callback) {
    std::shared_ptr<Accessibility> port = current();
    if (port != windows_) {
        return port->createObserver(processIdentifier, std::move(callback));
    }
    return DeferredObserver::make(
        *windows_, processIdentifier, std::move(callback),
        [weak = weak_from_this()]() -> std::shared_ptr<AtspiAccessibility> {
            auto self = weak.lock();
            if (!self) {
                return nullptr;
            }
            std::lock_guard lock(self->mutex_);
            return self->tabs_;
        });
}

}  // namespace vorsett
