#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Accessibility.h"
#include "platform/Runtime.h"
#include "platform/x11/AtspiApplications.h"
#include "platform/x11/AtspiBus.h"
#include "platform/x11/AtspiNode.h"
#include "platform/x11/X11PortObserver.h"

namespace vorsett {

// What an observer of the AT-SPI port keeps beside a registration on an
// element of an application's tree.
struct AtspiRegistrationState {
    atspiWire::ObjectRef ref;
    // Set while a delivery is on its way to the main queue, so that the
    // changes behind it merge into it; guarded by the observer's mutex.
    std::shared_ptr<bool> pending = std::make_shared<bool>(false);
    // What a tab bar showed when last looked at; the bus's thread only.
    std::shared_ptr<std::optional<std::string>> shown =
        std::make_shared<std::optional<std::string>>();
};

// Watches one process: its windows through the X11 side's observer (created,
// focused, moved, resized, minimized, restored, renamed, gone) and the
// elements of its AT-SPI trees through the bus's events. On any element
// "AXTitleChanged" follows its name and "AXUIElementDestroyed" its end.
//
// On a tab bar, "AXValueChanged" follows everything that changes what the
// bar shows (a tab selected, renamed, added or closed). Toolkits do not send
// an event for each of these (one adds tabs without a word, another renames
// them), but every such change comes with some event of the application, so
// an event of it has its registered bars looked at shortly after, and a
// change found is delivered. Nothing is looked at while the application is
// quiet. When an application answers again after it stopped, its bars are
// reported changed, as anything may have happened meanwhile.
//
// A window can show in its application's tree after its X window appeared
// (a toolkit that joins the bus late, or adds the window to its tree a moment
// after mapping it), and what was read of the window before had no tabs. So
// the application's "AXWindowCreated" is also delivered when the bus says the
// process's tree gained a top-level window or an application of the process
// joined the registry.
//
// A burst of changes for one registration is delivered once, on the main queue.
class AtspiAccessibilityObserver final
    : public X11PortObserver<AtspiRegistrationState>,
      public std::enable_shared_from_this<AtspiAccessibilityObserver> {
  public:
    // `windows` is the X11 side's observer creation, given the callback to
    // forward through this observer.
    static std::shared_ptr<AtspiAccessibilityObserver> make(
        ProcessIdentifier processIdentifier, AXObserverCallback callback,
        std::function<Runtime&()> runtime,
        const std::function<AXObserverResult(AXObserverCallback)>& windows,
        std::shared_ptr<AtspiBus> bus, std::shared_ptr<AtspiApplications> applications);
    ~AtspiAccessibilityObserver() override;

    // Registrations on elements of the X11 side (applications and windows)
    // are its observer's; attaching attaches both.
    AXError addNotification(const AXElement& element, const std::string& notification,
                            std::weak_ptr<void> context) override;
    AXError removeNotification(const AXElement& element, const std::string& notification) override;
    void attachToMainRunLoop() override;
    void detachFromMainRunLoop() override;

    // How long after an application's event its bars are looked at, so that
    // a burst of events costs one look.
    static constexpr int checkDelayMilliseconds = 100;
    // How long registering a bar that no read has described waits for what
    // it shows now.
    static constexpr double initialReadSeconds = 0.05;

  private:
    AtspiAccessibilityObserver(ProcessIdentifier processIdentifier, AXObserverCallback callback,
                               std::function<Runtime&()> runtime, std::shared_ptr<AtspiBus> bus,
                               std::shared_ptr<AtspiApplications> applications);

    void handle(const AtspiBus::Event& event);  // the bus's thread
    void scheduleCheck();                       // the bus's thread
    void checkBars();                           // the bus's thread
    void barRead();                             // the bus's thread
    void resumed(const std::string& busName);   // the bus's thread
    // An application's tree gained a top-level window; the bus's thread.
    void treeGrew(const std::string& busName);
    // The registrations for `notification` (for every one when empty); none
    // while detached.
    std::vector<Registration> registrations(const std::string& notification) const;
    void deliver(const Registration& registration);

    const std::shared_ptr<AtspiBus> bus_;
    const std::shared_ptr<AtspiApplications> applications_;
    std::shared_ptr<AXObserver> windows_;
    std::uint64_t sinkToken_ = 0;
    std::uint64_t resumedToken_ = 0;
    // A look at the bars is waiting for its delay, and how many bars of the
    // look that followed it are still being read; an event that comes while
    // they are asks for one more look once they are all read. The bus's
    // thread only.
    bool checkScheduled_ = false;
    int barsBeingRead_ = 0;
    bool checkAfterReads_ = false;

    // Guards the registrations' `pending` marks.
    std::mutex mutex_;
};

}  // namespace vorsett
