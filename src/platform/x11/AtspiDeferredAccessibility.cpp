#include "platform/x11/AtspiDeferredAccessibility.h"

#include <vector>

#include "platform/x11/AtspiAccessibility.h"
#include "platform/x11/AtspiBus.h"
#include "platform/x11/AtspiBusConnector.h"
#include "platform/x11/AtspiNode.h"
#include "platform/x11/X11Accessibility.h"

namespace vorsett {

// An observer of the port that moves to the port current at each coming and
// going of the trees (see the class's comment): the owner keeps one observer
// whatever happens to the bus.
class AtspiDeferredAccessibility::FollowingObserver final
    : public AXObserver,
      public std::enable_shared_from_this<FollowingObserver> {
  public:
    static std::shared_ptr<FollowingObserver> make(ProcessIdentifier pid,
                                                   AXObserverCallback callback,
                                                   std::function<Runtime&()> runtime,
                                                   std::uint64_t generation, Accessibility& port,
                                                   AXError& error) {
        std::shared_ptr<FollowingObserver> observer(
            new FollowingObserver(pid, std::move(callback), std::move(runtime), generation));
        AXObserverResult inner = port.createObserver(pid, observer->forwarding());
        error = inner.error;
        if (error != AXError::success || !inner.observer) {
            return nullptr;
        }
        observer->inner_ = std::move(inner.observer);
        return observer;
    }

    ProcessIdentifier processIdentifier() const override { return pid_; }

    AXError addNotification(const AXElement& element, const std::string& notification,
                            std::weak_ptr<void> context) override {
        std::lock_guard lock(mutex_);
        const AXError error = inner_->addNotification(element, notification, context);
        if (error == AXError::success) {
            registrations_.push_back({element, notification, std::move(context)});
        }
        return error;
    }

    AXError removeNotification(const AXElement& element, const std::string& notification) override {
        std::lock_guard lock(mutex_);
        std::erase_if(registrations_, [&](const Registration& registration) {
            return registration.element == element && registration.notification == notification;
        });
        return inner_->removeNotification(element, notification);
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

    // Moves to `port`'s own observer, unless a newer move came first.
    void follow(std::uint64_t generation, Accessibility& port) {
        std::shared_ptr<AXObserver> replaced;
        std::optional<Registration> told;
        {
            std::lock_guard lock(mutex_);
            if (generation <= generation_) {
                return;
            }
            generation_ = generation;
            AXObserverResult made = port.createObserver(pid_, forwarding());
            if (made.error != AXError::success || !made.observer) {
                return;  // the application is gone; its observer with it
            }
            // Elements of a tree belong to the bus that gave them, and are
            // gone with it; the X windows' stay.
            std::erase_if(registrations_, [](const Registration& registration) {
                return AtspiNode::of(registration.element) != nullptr;
            });
            for (const Registration& registration : registrations_) {
                made.observer->addNotification(registration.element, registration.notification,
                                               registration.context);
                if (!told && registration.notification != "AXUIElementDestroyed") {
                    told = registration;
                }
            }
            if (attached_) {
                made.observer->attachToMainRunLoop();
                inner_->detachFromMainRunLoop();
            } else {
                told.reset();
            }
            replaced = std::exchange(inner_, std::move(made.observer));
        }
        if (told) {
            // Delivered as every notice is, on the main queue.
            runtime_().mainQueue()->async([weak = weak_from_this(), told = *told] {
                auto self = weak.lock();
                if (self && self->isAttachedToMainRunLoop()) {
                    self->callback_(*self, told.element, told.notification, told.context);
                }
            });
        }
    }

  private:
    struct Registration {
        AXElement element;
        std::string notification;
        std::weak_ptr<void> context;
    };

    FollowingObserver(ProcessIdentifier pid, AXObserverCallback callback,
                      std::function<Runtime&()> runtime, std::uint64_t generation)
        : pid_(pid),
          callback_(std::move(callback)),
          runtime_(std::move(runtime)),
          generation_(generation) {}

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

    const ProcessIdentifier pid_;
    const AXObserverCallback callback_;
    const std::function<Runtime&()> runtime_;

    mutable std::mutex mutex_;
    // Guarded by mutex_: the observer of the port it follows, and the count
    // of that port's changes it has followed.
    std::shared_ptr<AXObserver> inner_;
    std::uint64_t generation_;
    std::vector<Registration> registrations_;
    bool attached_ = false;
};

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
    std::shared_ptr<AtspiBusConnector> connector = AtspiBusConnector::start(
        runtime_(), std::move(open),
        [this](std::shared_ptr<AtspiBus> bus) { connected(std::move(bus)); });
    // Without a session bus there is nothing to watch; the retries remain.
    std::string noWatch;
    std::unique_ptr<AtspiBusWatch> watch = AtspiBusWatch::start(
        [weak = std::weak_ptr<AtspiBusConnector>(connector)] {
            if (auto connector = weak.lock()) {
                connector->tryNow();
            }
        },
        noWatch);
    std::lock_guard lock(mutex_);
    connector_ = std::move(connector);
    watch_ = std::move(watch);
}

AtspiDeferredAccessibility::~AtspiDeferredAccessibility() {
    std::shared_ptr<AtspiBusConnector> connector;
    std::unique_ptr<AtspiBusWatch> watch;
    std::shared_ptr<AtspiAccessibility> tabs;
    {
        std::lock_guard lock(mutex_);
        connector = std::move(connector_);
        watch = std::move(watch_);
    }
    watch.reset();
    // An attempt under way finishes before the port goes, and nothing of a
    // lost bus is dropped after.
    connector->stopAndWait();
    {
        std::lock_guard lock(mutex_);
        tabs = std::move(tabs_);
    }
    // Stopping the bus here ends its thread before the rest of the port goes.
    tabs.reset();
}

void AtspiDeferredAccessibility::connected(std::shared_ptr<AtspiBus> bus) {
    const AtspiBus* raw = bus.get();
    auto tabs = std::make_shared<AtspiAccessibility>(connection_, windows_, bus, runtime_);
    std::uint64_t generation = 0;
    std::weak_ptr<AtspiBusConnector> connector;
    {
        std::lock_guard lock(mutex_);
        tabs_ = tabs;
        tabsBus_ = raw;
        generation = ++generation_;
        connector = connector_;
    }
    moveObservers(generation, tabs);
    // Called at once should the bus have closed already.
    bus->whenClosed([this, raw, connector] {
        if (auto held = connector.lock()) {
            held->lost("the accessibility bus went away", [this, raw] { dropTabs(raw); });
        }
    });
}

void AtspiDeferredAccessibility::dropTabs(const AtspiBus* bus) {
    std::shared_ptr<AtspiAccessibility> dropped;
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        if (tabsBus_ != bus || !tabs_) {
            return;
        }
        dropped = std::move(tabs_);
        tabsBus_ = nullptr;
        generation = ++generation_;
    }
    moveObservers(generation, windows_);
    // Ends the lost bus's thread, after the observers left it.
    dropped.reset();
}

void AtspiDeferredAccessibility::moveObservers(std::uint64_t generation,
                                               std::shared_ptr<Accessibility> port) {
    std::vector<std::shared_ptr<FollowingObserver>> live;
    {
        std::lock_guard lock(mutex_);
        std::erase_if(observers_,
                      [](const std::weak_ptr<FollowingObserver>& weak) { return weak.expired(); });
        for (const std::weak_ptr<FollowingObserver>& weak : observers_) {
            if (std::shared_ptr<FollowingObserver> observer = weak.lock()) {
                live.push_back(std::move(observer));
            }
        }
    }
    for (const std::shared_ptr<FollowingObserver>& observer : live) {
        observer->follow(generation, *port);
    }
}

std::optional<std::string> AtspiDeferredAccessibility::tabsUnavailableReason() const {
    std::lock_guard lock(mutex_);
    if (tabs_) {
        return std::nullopt;
    }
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
    std::shared_ptr<Accessibility> port;
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        port = tabs_ ? std::shared_ptr<Accessibility>(tabs_) : windows_;
        generation = generation_;
    }
    AXError error = AXError::success;
    std::shared_ptr<FollowingObserver> observer = FollowingObserver::make(
        processIdentifier, std::move(callback), runtime_, generation, *port, error);
    if (!observer) {
        return {error, nullptr};
    }
    {
        std::lock_guard lock(mutex_);
        observers_.push_back(observer);
        if (generation_ != generation) {
            // The trees came or went while it was made.
            generation = generation_;
            port = tabs_ ? std::shared_ptr<Accessibility>(tabs_) : windows_;
        }
    }
    observer->follow(generation, *port);
    return {AXError::success, observer};
}

}  // namespace vorsett
