#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/x11/AtspiBusConnector.h"
#include "platform/x11/AtspiBusWatch.h"
#include "platform/x11/X11AccessibilityPort.h"

namespace vorsett {

class AtspiAccessibility;
class AtspiBus;
class X11Accessibility;
class X11Connection;
class X11EventHub;

// The program's accessibility port on an X11 desktop: the X windows at once,
// and the applications' own trees (so windows show their tabs) from the
// moment the session's accessibility bus answers, however late that is, and
// for as long as it stays. When the bus goes away, what was known of the
// trees is dropped and windows are the X windows alone until it is back;
// switching windows never needs it. The windows' elements are the same with
// and without the bus, so nothing read of them goes stale when it comes or
// goes. Observers follow: each time the trees come or go, every observer
// keeps its registrations on the X windows, drops those on elements of a
// tree that is gone, and tells its owner once, with a notice it registered
// for on a window, so that the owner reads what it watches again.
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
    class FollowingObserver;

    AXObserverResult makeObserver(ProcessIdentifier processIdentifier,
                                  AXObserverCallback callback) override;
    std::shared_ptr<Accessibility> current() const;
    void connected(std::shared_ptr<AtspiBus> bus);
    // Lets go of the trees read over `bus`, unless a newer bus came since.
    void dropTabs(const AtspiBus* bus);
    // Moves every observer to the port now current; `generation` counts the
    // changes, so that an older move never undoes a newer one.
    void moveObservers(std::uint64_t generation, std::shared_ptr<Accessibility> port);

    const std::shared_ptr<X11Connection> connection_;
    const std::function<Runtime&()> runtime_;
    const std::shared_ptr<X11Accessibility> windows_;

    mutable std::mutex mutex_;
    // Guarded by mutex_: the trees' port while the bus is there and the bus
    // it reads (only compared), the count of its comings and goings, and the
    // observers made.
    std::shared_ptr<AtspiAccessibility> tabs_;
    const AtspiBus* tabsBus_ = nullptr;
    std::uint64_t generation_ = 0;
    std::vector<std::weak_ptr<FollowingObserver>> observers_;
    std::shared_ptr<AtspiBusConnector> connector_;
    std::unique_ptr<AtspiBusWatch> watch_;
};

}  // namespace vorsett
