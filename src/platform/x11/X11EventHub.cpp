#include "platform/x11/X11EventHub.h"
#include "platform/ProgramThread.h"

#include <xcb/randr.h>
#include <xcb/screensaver.h>

#include <pthread.h>

#include <cstdlib>
#include <set>

namespace vorsett {

std::shared_ptr<X11EventHub> X11EventHub::start(const std::string& display) {
    std::shared_ptr<X11Connection> connection = X11Connection::open(display);
    if (!connection) {
        return nullptr;
    }
    std::shared_ptr<X11EventHub> hub(new X11EventHub(connection));
    // The thread holds the hub only while it handles an event, never while
    // it waits: a listener may drop the last other owner of the hub (an
    // observer that goes away on this thread), and the hub must then live
    // until the handling is over and end afterwards, not under its feet.
    hub->thread_ = startProgramThread([weak = std::weak_ptr<X11EventHub>(hub), connection] {
        X11EventHub::run(weak, *connection);
    });
    std::lock_guard lock(hub->listenersMutex_);
    hub->hubThread_ = hub->thread_.get_id();
    return hub;
}

namespace {

// What the hub hears from every managed client window.
constexpr std::uint32_t clientEventMask =
    XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;

}  // namespace

X11EventHub::X11EventHub(std::shared_ptr<X11Connection> connection)
    : connection_(std::move(connection)),
      clients_(*connection_, clientEventMask),
      clientListAtom_(connection_->atom("_NET_CLIENT_LIST")),
      stackingAtom_(connection_->atom("_NET_CLIENT_LIST_STACKING")),
      activeAtom_(connection_->atom("_NET_ACTIVE_WINDOW")),
      currentDesktopAtom_(connection_->atom("_NET_CURRENT_DESKTOP")) {
    xcb_connection_t* raw = connection_->raw();
    // The root's property changes, and its children (the top-level windows:
    // frames, menus, the program's own) mapping, moving and going away.
    std::uint32_t rootMask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(raw, connection_->root(), XCB_CW_EVENT_MASK, &rootMask);
    const xcb_query_extension_reply_t* saver = xcb_get_extension_data(raw, &xcb_screensaver_id);
    if (saver != nullptr && saver->present != 0) {
        screenSaverNotify_ = saver->first_event + XCB_SCREENSAVER_NOTIFY;
        xcb_screensaver_select_input(raw, connection_->root(), XCB_SCREENSAVER_EVENT_NOTIFY_MASK);
    }
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(raw, &xcb_randr_id);
    if (randr != nullptr && randr->present != 0) {
        // The server takes a client's RandR requests only after it said
        // which version it speaks.
        std::free(xcb_randr_query_version_reply(raw, xcb_randr_query_version(raw, 1, 5), nullptr));
        randrEvents_ = randr->first_event;
        xcb_randr_select_input(raw, connection_->root(),
                               XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE |
                                   XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                                   XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
    }
    wakeWindow_ = connection_->createWakeWindow();
    // The root's events are asked for first, so no change after the first
    // reading goes unheard.
    clients_.readAll();
    mainDisplayOrigin_ = connection_->mainDisplayOrigin();
    connection_->flush();
}

X11EventHub::~X11EventHub() {
    stop();
}

void X11EventHub::stop() {
    if (!thread_.joinable() || stopping_.exchange(true)) {
        return;
    }
    connection_->postWake(wakeWindow_);
    if (thread_.get_id() == std::this_thread::get_id()) {
        thread_.detach();
    } else {
        thread_.join();
    }
}

std::uint64_t X11EventHub::addListener(Listener listener) {
    std::lock_guard lock(listenersMutex_);
    std::uint64_t token = nextToken_++;
    listeners_.emplace(token, std::make_shared<const Listener>(std::move(listener)));
    return token;
}

void X11EventHub::removeListener(std::uint64_t token) {
    std::unique_lock lock(listenersMutex_);
    listeners_.erase(token);
    // A call of that listener in progress on the hub's thread is waited for,
    // so that whatever it captured may go once this returns.
    if (std::this_thread::get_id() != hubThread_) {
        listenerReturned_.wait(lock, [&] { return runningToken_ != token; });
    }
}

void X11EventHub::dispatch(const Event& event) {
    std::unique_lock lock(listenersMutex_);
    for (auto it = listeners_.begin(); it != listeners_.end();) {
        // A listener may add or remove listeners (itself too) while it runs,
        // so the next one is looked up again afterwards.
        const std::uint64_t token = it->first;
        std::shared_ptr<const Listener> listener = it->second;
        runningToken_ = token;
        lock.unlock();
        (*listener)(event);
        lock.lock();
        runningToken_ = 0;
        listenerReturned_.notify_all();
        it = listeners_.upper_bound(token);
    }
}

Point X11EventHub::mainDisplayOrigin() const {
    std::lock_guard lock(originMutex_);
    return mainDisplayOrigin_;
}

void X11EventHub::watch(xcb_window_t window) {
    xcb_change_window_attributes(connection_->raw(), window, XCB_CW_EVENT_MASK, &clientEventMask);
    connection_->sync();
}

void X11EventHub::run(const std::weak_ptr<X11EventHub>& weak, X11Connection& connection) {
    pthread_setname_np(pthread_self(), "x11-events");
    std::vector<EventPointer> batch;
    for (;;) {
        batch.clear();
        batch.emplace_back(xcb_wait_for_event(connection.raw()), &std::free);
        if (!batch.back()) {
            return;  // the connection broke
        }
        while (batch.size() < batchLimit) {
            EventPointer more(xcb_poll_for_event(connection.raw()), &std::free);
            if (!more) {
                break;
            }
            batch.push_back(std::move(more));
        }
        std::shared_ptr<X11EventHub> hub = weak.lock();
        if (!hub || hub->stopping_) {
            return;
        }
        hub->handleBatch(batch);
    }
}

void X11EventHub::handleBatch(const std::vector<EventPointer>& batch) {
    // Each property is handed on where its first notice stands: what the
    // listeners read then is its value after the last one.
    std::set<std::pair<xcb_window_t, xcb_atom_t>> changed;
    for (const EventPointer& event : batch) {
        if (stopping_) {
            return;
        }
        if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY) {
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
            if (!changed.emplace(notify->window, notify->atom).second) {
                continue;
            }
        }
        handle(*event);
    }
    changeCount_.fetch_add(1, std::memory_order_release);
}

void X11EventHub::handle(const xcb_generic_event_t& generic) {
    if (screenSaverNotify_ != 0 && (generic.response_type & 0x7F) == screenSaverNotify_) {
        dispatch({Event::Kind::screenSaverChanged, connection_->root(), XCB_ATOM_NONE});
        return;
    }
    if (randrEvents_ != 0 && ((generic.response_type & 0x7F) == randrEvents_ ||
                              (generic.response_type & 0x7F) == randrEvents_ + XCB_RANDR_NOTIFY)) {
        windowFacts_.changedAll();
        const Point origin = connection_->mainDisplayOrigin();
        {
            std::lock_guard lock(originMutex_);
            mainDisplayOrigin_ = origin;
        }
        dispatch({Event::Kind::displaysChanged, connection_->root(), XCB_ATOM_NONE});
        return;
    }
    switch (generic.response_type & 0x7F) {
        case XCB_PROPERTY_NOTIFY: {
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(&generic);
            if (notify->window == connection_->root()) {
                if (notify->atom == clientListAtom_ || notify->atom == stackingAtom_) {
                    clients_.clientListChanged();
                    windowFacts_.keepOnly(*clients_.state());
                    connection_->flush();
                } else if (notify->atom == activeAtom_) {
                    clients_.activeWindowChanged();
                } else if (notify->atom == currentDesktopAtom_) {
                    // Windows of the desktop left are unmapped with their frames.
                    windowFacts_.changedAll();
                }
            } else {
                windowFacts_.changed(notify->window);
                if (clients_.isFactProperty(notify->atom)) {
                    clients_.factsChanged(notify->window);
                }
            }
            dispatch({Event::Kind::propertyChanged, notify->window, notify->atom});
            break;
        }
        case XCB_CONFIGURE_NOTIFY: {
            const auto* notify = reinterpret_cast<const xcb_configure_notify_event_t*>(&generic);
            windowFacts_.changed(notify->window);
            dispatch({Event::Kind::configured, notify->window, XCB_ATOM_NONE});
            break;
        }
        case XCB_MAP_NOTIFY: {
            const auto* notify = reinterpret_cast<const xcb_map_notify_event_t*>(&generic);
            windowFacts_.changed(notify->window);
            dispatch({Event::Kind::mapped, notify->window, XCB_ATOM_NONE});
            break;
        }
        case XCB_UNMAP_NOTIFY: {
            const auto* notify = reinterpret_cast<const xcb_unmap_notify_event_t*>(&generic);
            windowFacts_.changed(notify->window);
            dispatch({Event::Kind::unmapped, notify->window, XCB_ATOM_NONE});
            break;
        }
        case XCB_DESTROY_NOTIFY: {
            const auto* notify = reinterpret_cast<const xcb_destroy_notify_event_t*>(&generic);
            clients_.destroyed(notify->window);
            windowFacts_.gone(notify->window);
            dispatch({Event::Kind::destroyed, notify->window, XCB_ATOM_NONE});
            break;
        }
        default:
            break;
    }
}

}  // namespace vorsett
