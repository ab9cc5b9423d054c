#include "platform/x11/AtspiDeferredAccessibility.h"

#include "platform/x11/AtspiAccessibility.h"
#include "platform/x11/AtspiBus.h"
#include "platform/x11/AtspiBusConnector.h"
#include "platform/x11/X11Accessibility.h"

namespace vorsett {

AtspiDeferredAccessibility::AtspiDeferredAccessibility(std::shared_ptr<X11Connection> connection,
                                                       std::function<Runtime&()> runtime,
                                                       std::shared_ptr<X11EventHub> events)
    : connection_(std::move(connection)),
      runtime_(std::move(runtime)),
      windows_(std::make_shared<X11Accessibility>(connection_, runtime_, std::move(events))) {
    // The connector holds this port only by a raw pointer: the port stops
    // the connector's work before it goes (see the destructor).
    connector_ = AtspiBusConnector::start(
        runtime_(), AtspiBus::open,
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

AXObserverResult AtspiDeferredAccessibility::createObserver(ProcessIdentifier processIdentifier,
                                                            AXObserverCallback callback) {
    return current()->createObserver(processIdentifier, std::move(callback));
}

}  // namespace vorsett
