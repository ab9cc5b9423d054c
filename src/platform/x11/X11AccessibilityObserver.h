#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/Accessibility.h"
#include "platform/Runtime.h"
#include "platform/x11/X11EventHub.h"

namespace vorsett {

// Watches one process's windows through the event hub and delivers the
// accessibility notifications they amount to on the main queue: a window
// created, focus moving to one of its windows, a title changing, a window
// moving, resizing, minimizing, coming back or going away.
class X11AccessibilityObserver final
    : public AXObserver,
      public std::enable_shared_from_this<X11AccessibilityObserver> {
  public:
    static std::shared_ptr<X11AccessibilityObserver> make(ProcessIdentifier processIdentifier,
                                                          AXObserverCallback callback,
                                                          std::function<Runtime&()> runtime,
                                                          std::shared_ptr<X11EventHub> hub);
    ~X11AccessibilityObserver() override;

    ProcessIdentifier processIdentifier() const override { return processIdentifier_; }
    AXError addNotification(const AXElement& element, const std::string& notification,
                            std::weak_ptr<void> context) override;
    AXError removeNotification(const AXElement& element, const std::string& notification) override;
    void attachToMainRunLoop() override;
    void detachFromMainRunLoop() override;
    bool isAttachedToMainRunLoop() const override;

  private:
    X11AccessibilityObserver(ProcessIdentifier processIdentifier, AXObserverCallback callback,
                             std::function<Runtime&()> runtime, std::shared_ptr<X11EventHub> hub);

    struct Registration {
        AXElement element;
        std::string notification;
        std::weak_ptr<void> context;
    };
    // What we last saw of a window, to tell a move from a resize and a
    // minimize from a return, and to tell one title change from the two
    // properties a client may write for it.
    struct Seen {
        std::optional<Rect> frame;
        bool minimized = false;
        std::optional<std::string> title;
    };

    void handle(const X11EventHub::Event& event);  // hub thread
    void deliver(const AXElement& target, const AXElement& subject, const std::string& name);
    // The process's windows, from the hub's map.
    std::vector<xcb_window_t> ownWindows();
    Seen look(xcb_window_t window);

    const ProcessIdentifier processIdentifier_;
    const AXObserverCallback callback_;
    const std::function<Runtime&()> runtime_;
    const std::shared_ptr<X11EventHub> hub_;
    std::uint64_t listenerToken_ = 0;

    mutable std::mutex mutex_;
    bool attached_ = false;
    std::vector<Registration> registrations_;
    std::set<xcb_window_t> knownWindows_;
    std::map<xcb_window_t, Seen> seen_;
    std::optional<xcb_window_t> focused_;
};

}  // namespace vorsett
