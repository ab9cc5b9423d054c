#include "platform/x11/X11AccessibilityObserver.h"

#include <algorithm>

#include "platform/x11/X11Accessibility.h"

namespace vorsett {

namespace {

const std::set<std::string>& applicationNotifications() {
    static const std::set<std::string> names = {"AXWindowCreated", "AXFocusedWindowChanged",
                                                "AXMainWindowChanged"};
    return names;
}

const std::set<std::string>& windowNotifications() {
    static const std::set<std::string> names = {"AXTitleChanged",       "AXUIElementDestroyed",
                                                "AXWindowMoved",        "AXWindowResized",
                                                "AXWindowMiniaturized", "AXWindowDeminiaturized"};
    return names;
}

}  // namespace

std::shared_ptr<X11AccessibilityObserver> X11AccessibilityObserver::make(
    ProcessIdentifier processIdentifier, AXObserverCallback callback,
    std::function<Runtime&()> runtime, std::shared_ptr<X11EventHub> hub) {
    std::shared_ptr<X11AccessibilityObserver> observer(new X11AccessibilityObserver(
        processIdentifier, std::move(callback), std::move(runtime), std::move(hub)));
    std::weak_ptr<X11AccessibilityObserver> weak = observer;
    observer->listenerToken_ = observer->hub_->addListener([weak](const X11EventHub::Event& event) {
        if (auto strong = weak.lock()) {
            strong->handle(event);
        }
    });
    return observer;
}

X11AccessibilityObserver::X11AccessibilityObserver(ProcessIdentifier processIdentifier,
                                                   AXObserverCallback callback,
                                                   std::function<Runtime&()> runtime,
                                                   std::shared_ptr<X11EventHub> hub)
    : processIdentifier_(processIdentifier),
      callback_(std::move(callback)),
      runtime_(std::move(runtime)),
      hub_(std::move(hub)) {
    for (xcb_window_t window : ownWindows()) {
        knownWindows_.insert(window);
        seen_[window] = look(window);
    }
    if (auto active = hub_->clients().state()->active; active && knownWindows_.contains(*active)) {
        focused_ = *active;
    }
}

X11AccessibilityObserver::~X11AccessibilityObserver() {
    hub_->removeListener(listenerToken_);
}

std::vector<xcb_window_t> X11AccessibilityObserver::ownWindows() {
    return hub_->clients().state()->windowsOf(processIdentifier_);
}

X11AccessibilityObserver::Seen X11AccessibilityObserver::look(xcb_window_t window) {
    X11Connection& x = hub_->connection();
    return Seen{x.windowFrame(window), x.hasState(window, "_NET_WM_STATE_HIDDEN"),
                x.windowTitle(window)};
}

AXError X11AccessibilityObserver::addNotification(const AXElement& element,
                                                  const std::string& notification,
                                                  std::weak_ptr<void> context) {
    std::optional<xcb_window_t> window = X11Accessibility::windowOf(element);
    if (element.isNull()) {
        return AXError::illegalArgument;
    }
    const auto& supported = window ? windowNotifications() : applicationNotifications();
    if (!supported.contains(notification)) {
        return AXError::notificationUnsupported;
    }
    if (window && !hub_->connection().isViewable(*window)) {
        return AXError::invalidUIElement;
    }
    std::lock_guard lock(mutex_);
    for (const Registration& registration : registrations_) {
        if (registration.element == element && registration.notification == notification) {
            return AXError::notificationAlreadyRegistered;
        }
    }
    registrations_.push_back({element, notification, std::move(context)});
    return AXError::success;
}

AXError X11AccessibilityObserver::removeNotification(const AXElement& element,
                                                     const std::string& notification) {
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

void X11AccessibilityObserver::attachToMainRunLoop() {
    std::lock_guard lock(mutex_);
    attached_ = true;
}

void X11AccessibilityObserver::detachFromMainRunLoop() {
    std::lock_guard lock(mutex_);
    attached_ = false;
}

bool X11AccessibilityObserver::isAttachedToMainRunLoop() const {
    std::lock_guard lock(mutex_);
    return attached_;
}

void X11AccessibilityObserver::handle(const X11EventHub::Event& event) {
    X11Connection& x = hub_->connection();
    auto windowElement = [&](xcb_window_t window) {
        return X11Accessibility::windowElement(processIdentifier_, window);
    };
    auto applicationElement = [&] { return windowElement(XCB_WINDOW_NONE); };
    using Kind = X11EventHub::Event::Kind;
    if (event.kind == Kind::propertyChanged && event.window == x.root()) {
        if (event.atom == x.atom("_NET_CLIENT_LIST")) {
            std::vector<xcb_window_t> created;
            {
                std::vector<xcb_window_t> windows = ownWindows();
                std::lock_guard lock(mutex_);
                for (xcb_window_t window : windows) {
                    if (knownWindows_.insert(window).second) {
                        created.push_back(window);
                    }
                }
            }
            for (xcb_window_t window : created) {
                Seen seen = look(window);
                {
                    std::lock_guard lock(mutex_);
                    seen_[window] = seen;
                }
                deliver(applicationElement(), windowElement(window), "AXWindowCreated");
            }
        } else if (event.atom == x.atom("_NET_ACTIVE_WINDOW")) {
            std::optional<xcb_window_t> active = hub_->clients().state()->active;
            bool changed = false;
            {
                std::lock_guard lock(mutex_);
                std::optional<xcb_window_t> ownActive =
                    active && knownWindows_.contains(*active) ? active : std::nullopt;
                changed = ownActive && ownActive != focused_;
                focused_ = ownActive;
            }
            if (changed) {
                deliver(applicationElement(), windowElement(*active), "AXFocusedWindowChanged");
                deliver(applicationElement(), windowElement(*active), "AXMainWindowChanged");
            }
        }
        return;
    }
    bool known = false;
    {
        std::lock_guard lock(mutex_);
        known = knownWindows_.contains(event.window);
    }
    if (!known) {
        return;
    }
    const AXElement window = windowElement(event.window);
    switch (event.kind) {
        case Kind::propertyChanged:
            if (event.atom == x.atom("_NET_WM_NAME") || event.atom == XCB_ATOM_WM_NAME) {
                std::optional<std::string> title = x.windowTitle(event.window);
                bool changed = false;
                {
                    std::lock_guard lock(mutex_);
                    changed = seen_[event.window].title != title;
                    seen_[event.window].title = title;
                }
                if (changed) {
                    deliver(window, window, "AXTitleChanged");
                }
            } else if (event.atom == x.atom("_NET_WM_STATE")) {
                Seen now = look(event.window);
                bool was = false;
                {
                    std::lock_guard lock(mutex_);
                    was = seen_[event.window].minimized;
                    seen_[event.window].minimized = now.minimized;
                }
                if (now.minimized != was) {
                    deliver(window, window,
                            now.minimized ? "AXWindowMiniaturized" : "AXWindowDeminiaturized");
                }
            }
            break;
        case Kind::configured: {
            Seen now = look(event.window);
            std::optional<Rect> before;
            {
                std::lock_guard lock(mutex_);
                before = seen_[event.window].frame;
                seen_[event.window].frame = now.frame;
            }
            if (!now.frame || !before) {
                break;
            }
            if (now.frame->size != before->size) {
                deliver(window, window, "AXWindowResized");
            }
            if (now.frame->origin != before->origin) {
                deliver(window, window, "AXWindowMoved");
            }
            break;
        }
        case Kind::destroyed: {
            std::lock_guard lock(mutex_);
            knownWindows_.erase(event.window);
            seen_.erase(event.window);
        }
            deliver(window, window, "AXUIElementDestroyed");
            break;
        case Kind::mapped:
        case Kind::unmapped:
        case Kind::screenSaverChanged:
        case Kind::displaysChanged:
            break;
    }
}

void X11AccessibilityObserver::deliver(const AXElement& target, const AXElement& subject,
                                       const std::string& name) {
    std::vector<std::weak_ptr<void>> contexts;
    {
        std::lock_guard lock(mutex_);
        if (!attached_) {
            return;
        }
        for (const Registration& registration : registrations_) {
            if (registration.element == target && registration.notification == name) {
                contexts.push_back(registration.context);
            }
        }
    }
    if (contexts.empty()) {
        return;
    }
    std::weak_ptr<X11AccessibilityObserver> weak = weak_from_this();
    runtime_().mainQueue()->async([weak, subject, name, contexts] {
        std::shared_ptr<X11AccessibilityObserver> self = weak.lock();
        if (!self || !self->isAttachedToMainRunLoop()) {
            return;
        }
        for (const std::weak_ptr<void>& context : contexts) {
            self->callback_(*self, subject, name, context);
        }
    });
}

}  // namespace vorsett
