#include "platform/x11/X11AccessibilityObserver.h"

#include <algorithm>
#include <utility>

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
    std::function<Runtime&()> runtime, std::shared_ptr<X11EventHub> hub,
    std::shared_ptr<X11Connection> reader, std::shared_ptr<SerialQueue> reads,
    std::shared_ptr<X11ObserverDirectory> directory) {
    std::shared_ptr<X11AccessibilityObserver> observer(new X11AccessibilityObserver(
        processIdentifier, std::move(callback), std::move(runtime), std::move(hub),
        std::move(reader), std::move(reads), std::move(directory)));
    observer->directory_->add(processIdentifier, observer);
    return observer;
}

X11AccessibilityObserver::X11AccessibilityObserver(ProcessIdentifier processIdentifier,
                                                   AXObserverCallback callback,
                                                   std::function<Runtime&()> runtime,
                                                   std::shared_ptr<X11EventHub> hub,
                                                   std::shared_ptr<X11Connection> reader,
                                                   std::shared_ptr<SerialQueue> reads,
                                                   std::shared_ptr<X11ObserverDirectory> directory)
    : X11PortObserver(processIdentifier, std::move(callback), std::move(runtime)),
      hub_(std::move(hub)),
      reader_(std::move(reader)),
      reads_(std::move(reads)),
      directory_(std::move(directory)),
      atoms_{reader_->atom("_NET_CLIENT_LIST"), reader_->atom("_NET_ACTIVE_WINDOW"),
             reader_->atom("_NET_WM_NAME"), reader_->atom("_NET_WM_STATE"),
             reader_->atom("_NET_WM_DESKTOP")} {
    for (xcb_window_t window : ownWindows()) {
        knownWindows_.insert(window);
        seen_[window] = look(window);
    }
    if (auto active = hub_->clients().state()->active();
        active && knownWindows_.contains(*active)) {
        focused_ = *active;
    }
}

X11AccessibilityObserver::~X11AccessibilityObserver() {
    directory_->remove(processIdentifier(), this);
}

std::vector<xcb_window_t> X11AccessibilityObserver::ownWindows() {
    return hub_->clients().state()->windowsOf(processIdentifier());
}

X11AccessibilityObserver::Seen X11AccessibilityObserver::look(xcb_window_t window) {
    X11Connection& x = *reader_;
    // The frame is read last: a window destroyed between the reads then reads as gone, where
    // reading it first would tell its title and state lost in the destruction as changes.
    Seen seen;
    seen.minimized = x.hasState(window, "_NET_WM_STATE_HIDDEN");
    seen.title = x.windowTitle(window);
    seen.desktop = x.windowDesktop(window);
    seen.frame = x.windowFrame(window);
    return seen;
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
    if (window && !reader_->isViewable(*window)) {
        return AXError::invalidUIElement;
    }
    return addRegistration({element, notification, std::move(context)});
}

void X11AccessibilityObserver::handle(const X11EventHub::Event& event) {
    using Kind = X11EventHub::Event::Kind;
    if (event.kind == Kind::propertyChanged && event.window == hub_->connection().root()) {
        if (event.atom == atoms_.clientList) {
            std::vector<xcb_window_t> windows = ownWindows();
            std::lock_guard lock(mutex_);
            for (xcb_window_t window : windows) {
                if (knownWindows_.insert(window).second) {
                    dirty_[window] |= Aspect::created;
                }
            }
        } else if (event.atom == atoms_.activeWindow) {
            std::optional<xcb_window_t> active = hub_->clients().state()->active();
            std::lock_guard lock(mutex_);
            std::optional<xcb_window_t> ownActive =
                active && knownWindows_.contains(*active) ? active : std::nullopt;
            // Told after what was noted before it has been read.
            if (ownActive && ownActive != focused_) {
                focusToTell_ = ownActive;
            }
            focused_ = ownActive;
        }
        scheduleReading();
        return;
    }
    {
        std::lock_guard lock(mutex_);
        if (!knownWindows_.contains(event.window)) {
            return;
        }
        switch (event.kind) {
            case Kind::propertyChanged:
                if (event.atom == atoms_.name || event.atom == XCB_ATOM_WM_NAME) {
                    dirty_[event.window] |= Aspect::title;
                } else if (event.atom == atoms_.state) {
                    dirty_[event.window] |= Aspect::state;
                } else if (event.atom == atoms_.desktop) {
                    dirty_[event.window] |= Aspect::desktop;
                }
                break;
            case Kind::configured:
                dirty_[event.window] |= Aspect::frame;
                break;
            case Kind::destroyed:
                knownWindows_.erase(event.window);
                seen_.erase(event.window);
                dirty_.erase(event.window);
                break;
            case Kind::mapped:
            case Kind::unmapped:
            case Kind::screenSaverChanged:
            case Kind::displaysChanged:
                break;
        }
    }
    if (event.kind == Kind::destroyed) {
        const AXElement window = X11Accessibility::windowElement(processIdentifier(), event.window);
        deliver(window, window, "AXUIElementDestroyed");
        return;
    }
    scheduleReading();
}

void X11AccessibilityObserver::scheduleReading() {
    {
        std::lock_guard lock(mutex_);
        if ((dirty_.empty() && !focusToTell_) || readingScheduled_) {
            return;
        }
        readingScheduled_ = true;
    }
    std::weak_ptr<X11AccessibilityObserver> weak = weak_from_this();
    reads_->async([weak] {
        if (auto self = weak.lock()) {
            self->readChanges();
        }
    });
}

void X11AccessibilityObserver::readChanges() {
    std::map<xcb_window_t, unsigned> dirty;
    std::optional<xcb_window_t> focus;
    {
        std::lock_guard lock(mutex_);
        dirty.swap(dirty_);
        focus = std::exchange(focusToTell_, std::nullopt);
        // Changes heard of from now on are read by another round.
        readingScheduled_ = false;
    }
    for (const auto& [id, aspects] : dirty) {
        const Seen now = look(id);
        if (!now.frame) {
            // The window is gone from the server while the hub has not heard so yet: its
            // destruction is told when it does, and the reads that failed are no change.
            continue;
        }
        const AXElement window = X11Accessibility::windowElement(processIdentifier(), id);
        Seen before;
        {
            std::lock_guard lock(mutex_);
            if (!knownWindows_.contains(id)) {
                continue;  // gone meanwhile
            }
            before = seen_[id];
            seen_[id] = now;
        }
        if ((aspects & Aspect::created) != 0) {
            deliver(X11Accessibility::windowElement(processIdentifier(), XCB_WINDOW_NONE), window,
                    "AXWindowCreated");
            continue;
        }
        for (const std::string& notice : noticesBetween(before, now)) {
            deliver(window, window, notice);
        }
    }
    if (focus) {
        const AXElement application =
            X11Accessibility::windowElement(processIdentifier(), XCB_WINDOW_NONE);
        const AXElement window = X11Accessibility::windowElement(processIdentifier(), *focus);
        deliver(application, window, "AXFocusedWindowChanged");
        deliver(application, window, "AXMainWindowChanged");
    }
}

std::vector<std::string> X11AccessibilityObserver::noticesBetween(const Seen& told,
                                                                  const Seen& now) {
    std::vector<std::string> notices;
    if (!now.frame) {
        return notices;  // nothing of the window could be read
    }
    if (now.title != told.title) {
        notices.emplace_back("AXTitleChanged");
    }
    if (now.minimized != told.minimized) {
        notices.emplace_back(now.minimized ? "AXWindowMiniaturized" : "AXWindowDeminiaturized");
    }
    bool moved = now.desktop != told.desktop;
    if (now.frame && told.frame) {
        if (now.frame->size != told.frame->size) {
            notices.emplace_back("AXWindowResized");
        }
        moved = moved || now.frame->origin != told.frame->origin;
    }
    // Another desktop is another place: the window leaves the screen, or
    // comes onto it, without its frame moving.
    if (moved) {
        notices.emplace_back("AXWindowMoved");
    }
    return notices;
}

void X11AccessibilityObserver::deliver(const AXElement& target, const AXElement& subject,
                                       const std::string& name) {
    std::vector<std::weak_ptr<void>> contexts;
    for (const Registration& registration :
         attachedRegistrations([&](const Registration& registration) {
             return registration.element == target && registration.notification == name;
         })) {
        contexts.push_back(registration.context);
    }
    if (contexts.empty()) {
        return;
    }
    // One delivery of a notice about a window waits at a time: a client
    // that changes faster than the main queue takes the notices does not
    // fill it.
    const std::pair<xcb_window_t, std::string> notice{
        X11Accessibility::windowOf(subject).value_or(XCB_WINDOW_NONE), name};
    {
        std::lock_guard lock(mutex_);
        if (!undelivered_.insert(notice).second) {
            return;
        }
    }
    // `arrived` runs only while the observer is held.
    deliverOnMainQueue(weak_from_this(), subject, name, std::move(contexts), [this, notice] {
        std::lock_guard lock(mutex_);
        undelivered_.erase(notice);
    });
}

}  // namespace vorsett
