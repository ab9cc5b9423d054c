#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/x11/AtspiBusConnector.h"
#include "platform/x11/X11AccessibilityPort.h"

namespace vorsett {

class AtspiAccessibility;
class AtspiBus;
class X11Accessibility;
class X11Connection;
class X11EventHub;

// The program's accessibility port on an X11 desktop: the X windows at once,
// and the applications' own trees (so windows show their tabs) from the
// moment the session's accessibility bus answers, however late that is. The
// windows' elements are the same before and after, so nothing read earlier
// goes stale when the bus comes, and observers made before it start hearing
// the trees' events once an element of a tree is registered with them.
class AtspiDeferredAccessibility final
    : public X11AccessibilityPort,
      public std::enable_shared_from_this<AtspiDeferredAccessibility> {
  public:
    // `open` opens the bus; the session's own unless told otherwise.
    AtspiDeferredAccessibility(std::shared_ptr<X11Connection> connection,
                               std::function<Runtime&()> runtime,
                               std::shared_ptr<X11EventHub> events,
                               AtspiBusConnector::Opener open = {});
    ~AtspiDeferredAccessibility() override;

    // Why windows show no tabs at the moment; nothing once they can.
    std::optional<std::string> tabsUnavailableReason() const;

    bool windowsShowTheirTabBars() const override;
    AXElement applicationElement(ProcessIdentifier processIdentifier) override;
    std::optional<ProcessIdentifier> processIdentifier(const AXElement& element) override;
    AXError setMessagingTimeout(const AXElement& element, float seconds) override;
    AXAttributeResult copyAttributeValue(const AXElement& element,
                                         const std::string& attribute) override;
    AXError setAttributeValue(const AXElement& element, const std::string& attribute,
                              const AXValue& value) override;
    AXActionNamesResult copyActionNames(const AXElement& element) override;
    AXError performAction(const AXElement& element, const std::string& action) override;

  private:
    AXObserverResult makeObserver(ProcessIdentifier processIdentifier,
                                  AXObserverCallback callback) override;
    std::shared_ptr<Accessibility> current() const;
    void connected(std::shared_ptr<AtspiBus> bus);

    const std::shared_ptr<X11Connection> connection_;
    const std::function<Runtime&()> runtime_;
    const std::shared_ptr<X11Accessibility> windows_;

    mutable std::mutex mutex_;
    std::shared_ptr<AtspiAccessibility> tabs_;  // guarded by mutex_; set once
    std::shared_ptr<AtspiBusConnector> connector_;
};

}  // namespace vorsett
