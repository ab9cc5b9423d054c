#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Accessibility.h"
#include "platform/Runtime.h"
#include "platform/x11/AtspiConnection.h"
#include "platform/x11/AtspiNode.h"

namespace vorsett {

// Watches one process: its windows through the X11 side's observer (created,
// focused, moved, resized, minimized, restored, renamed, gone) and the
// elements of its AT-SPI trees through the bus's events. On a tab bar,
// "AXValueChanged" follows everything that changes what the bar shows (a tab
// selected, renamed, added or closed); on any element "AXTitleChanged"
// follows its name and "AXUIElementDestroyed" its end. Some toolkits rename,
// add and close tabs without an event, so tab bars are also looked at once
// per poll interval. A burst of changes for one registration is delivered
// once, on the main queue.
class AtspiAccessibilityObserver final
    : public AXObserver,
      public std::enable_shared_from_this<AtspiAccessibilityObserver> {
  public:
    // `windows` is the X11 side's observer creation, given the callback to
    // forward through this observer.
    static std::shared_ptr<AtspiAccessibilityObserver> make(
        ProcessIdentifier processIdentifier, AXObserverCallback callback,
        std::function<Runtime&()> runtime,
        const std::function<AXObserverResult(AXObserverCallback)>& windows,
        std::shared_ptr<AtspiConnection> atspi);
    ~AtspiAccessibilityObserver() override;

    ProcessIdentifier processIdentifier() const override { return processIdentifier_; }
    AXError addNotification(const AXElement& element, const std::string& notification,
                            std::weak_ptr<void> context) override;
    AXError removeNotification(const AXElement& element, const std::string& notification) override;
    void attachToMainRunLoop() override;
    void detachFromMainRunLoop() override;
    bool isAttachedToMainRunLoop() const override;

  private:
    AtspiAccessibilityObserver(ProcessIdentifier processIdentifier, AXObserverCallback callback,
                               std::function<Runtime&()> runtime,
                               std::shared_ptr<AtspiConnection> atspi);

    struct Registration {
        AXElement element;
        AtspiNode::Key key;
        std::string notification;
        std::weak_ptr<void> context;
        // Set while a delivery is on its way to the main queue, so that the
        // events behind it merge into it.
        std::shared_ptr<bool> pending = std::make_shared<bool>(false);
        // What a tab bar showed when last looked at; the connection's thread only.
        std::shared_ptr<std::optional<std::string>> shown =
            std::make_shared<std::optional<std::string>>();
    };

    // Tab bars checked per poll, so that many bars cost the bus a bounded
    // amount each second.
    static constexpr std::size_t tabBarsPerPoll = 8;

    void handle(const AtspiEvent& event);  // the connection's thread
    void deliver(const Registration& registration);
    void poll();  // the connection's thread

    const ProcessIdentifier processIdentifier_;
    const AXObserverCallback callback_;
    const std::function<Runtime&()> runtime_;
    const std::shared_ptr<AtspiConnection> atspi_;
    std::shared_ptr<AXObserver> windows_;
    std::uint64_t sinkToken_ = 0;
    std::uint64_t pollerToken_ = 0;
    std::size_t pollCursor_ = 0;  // the connection's thread only

    mutable std::mutex mutex_;
    bool attached_ = false;                    // guarded
    std::vector<Registration> registrations_;  // guarded
};

}  // namespace vorsett
