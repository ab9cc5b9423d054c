#include "platform/x11/X11WindowServer.h"

#include <xcb/composite.h>

#include <algorithm>
#include <cstdlib>

namespace vorsett {

X11WindowServer::X11WindowServer(std::shared_ptr<X11Connection> connection,
                                 std::shared_ptr<X11ScreenLock> screenLock,
                                 std::shared_ptr<X11EventHub> events)
    : connection_(std::move(connection)),
      screenLock_(screenLock ? std::move(screenLock)
                             : std::make_shared<X11ScreenLock>(connection_)),
      events_(std::move(events)),
      cache_(events_ ? std::make_unique<X11DescriptionCache>(events_) : nullptr) {}

std::optional<PropertyDictionary> X11WindowServer::describe(
    xcb_window_t window, const std::optional<X11Connection::WindowFacts>& facts, Point origin,
    bool& onScreen, int& layer) {
    if (!facts) {
        return std::nullopt;
    }
    X11Connection& x = *connection_;
    auto has = [&](const std::vector<xcb_atom_t>& atoms, const char* name) {
        return std::find(atoms.begin(), atoms.end(), x.atom(name)) != atoms.end();
    };
    layer = normalLayer;
    if (has(facts->types, "_NET_WM_WINDOW_TYPE_DESKTOP")) {
        layer = desktopLayer;
    } else if (has(facts->types, "_NET_WM_WINDOW_TYPE_DOCK")) {
        layer = dockLayer;
    } else if (has(facts->states, "_NET_WM_STATE_ABOVE")) {
        layer = aboveLayer;
    }
    // A minimized window may stay mapped under some window managers; it is
    // on screen only when viewable and not hidden.
    onScreen = facts->viewable && !has(facts->states, "_NET_WM_STATE_HIDDEN");

    PropertyDictionary entry;
    entry.set(WindowInfoKey::number, static_cast<std::uint32_t>(window));
    if (facts->pid) {
        entry.set(WindowInfoKey::ownerPID, static_cast<std::int64_t>(*facts->pid));
    }
    Rect frame = facts->frame;
    frame.origin.x -= origin.x;
    frame.origin.y -= origin.y;
    entry.set(WindowInfoKey::bounds, dictionaryFromRect(frame));
    if (facts->windowClass) {
        entry.set(WindowInfoKey::ownerName, facts->windowClass->second.empty()
                                                ? facts->windowClass->first
                                                : facts->windowClass->second);
    }
    entry.set(WindowInfoKey::name, facts->title.value_or(std::string()));
    entry.set(WindowInfoKey::layer, layer);
    if (onScreen) {
        entry.set(WindowInfoKey::isOnscreen, true);
    }
    entry.set(WindowInfoKey::alpha, 1.0);
    entry.set(WindowInfoKey::sharingState, 1);
    return entry;
}

std::optional<std::vector<PropertyDictionary>> X11WindowServer::windowList(
    WindowListOptions options) {
    std::vector<xcb_window_t> stacking = connection_->clientListStacking();
    Point origin = mainDisplayOrigin();
    if (connection_->failed()) {
        return std::nullopt;
    }
    // The stacking list runs bottom to top; ours runs front to back.
    std::reverse(stacking.begin(), stacking.end());
    const std::vector<std::optional<X11Connection::WindowFacts>> facts = factsOf(stacking);
    struct Described {
        PropertyDictionary entry;
        int layer;
    };
    std::vector<Described> described;
    for (std::size_t index = 0; index < stacking.size(); ++index) {
        bool onScreen = false;
        int layer = normalLayer;
        std::optional<PropertyDictionary> entry =
            describe(stacking[index], facts[index], origin, onScreen, layer);
        if (!entry) {
            continue;  // closed while we read the list
        }
        if (options.contains(WindowListOptions::onScreenOnly) && !onScreen) {
            continue;
        }
        if (options.contains(WindowListOptions::excludeDesktopElements) && layer == desktopLayer) {
            continue;
        }
        described.push_back({std::move(*entry), layer});
    }
    // Higher layers are in front whatever the window manager's order within.
    std::stable_sort(described.begin(), described.end(),
                     [](const Described& a, const Described& b) { return a.layer > b.layer; });
    // Windows that failed to describe because the connection broke midway
    // were not closed: the list as a whole has no answer.
    if (connection_->failed()) {
        return std::nullopt;
    }
    std::vector<PropertyDictionary> list;
    list.reserve(described.size());
    for (Described& item : described) {
        list.push_back(std::move(item.entry));
    }
    return list;
}

std::optional<std::uint64_t> X11WindowServer::windowListChangeCount() {
    if (!events_) {
        return std::nullopt;
    }
    return events_->changeCount();
}

Point X11WindowServer::mainDisplayOrigin() {
    return events_ ? events_->mainDisplayOrigin() : connection_->mainDisplayOrigin();
}

std::vector<std::optional<X11Connection::WindowFacts>> X11WindowServer::factsOf(
    const std::vector<xcb_window_t>& windows) {
    if (!events_) {
        return connection_->windowFacts(windows);
    }
    return events_->windowFacts().facts(*connection_, windows, *events_->clients().state());
}

std::vector<std::optional<PropertyDictionary>> X11WindowServer::readDescriptions(
    const std::vector<xcb_window_t>& windows, Point origin) {
    const std::vector<std::optional<X11Connection::WindowFacts>> facts = factsOf(windows);
    std::vector<std::optional<PropertyDictionary>> result;
    result.reserve(windows.size());
    for (std::size_t index = 0; index < windows.size(); ++index) {
        bool onScreen = false;
        int layer = normalLayer;
        result.push_back(describe(windows[index], facts[index], origin, onScreen, layer));
    }
    return result;
}

std::optional<std::vector<PropertyDictionary>> X11WindowServer::windowDescriptions(
    const std::vector<WindowNumber>& windowNumbers) {
    const std::vector<xcb_window_t> windows(windowNumbers.begin(), windowNumbers.end());
    std::vector<std::optional<PropertyDictionary>> descriptions(windows.size());
    std::vector<std::size_t> unknown;
    for (std::size_t index = 0; index < windows.size(); ++index) {
        std::optional<PropertyDictionary> kept =
            cache_ ? cache_->find(windows[index]) : std::nullopt;
        if (kept) {
            descriptions[index] = std::move(kept);
        } else {
            unknown.push_back(index);
        }
    }
    if (!unknown.empty()) {
        std::vector<xcb_window_t> asked;
        std::vector<X11DescriptionCache::Reading> readings;
        for (std::size_t index : unknown) {
            asked.push_back(windows[index]);
            if (cache_) {
                readings.push_back(cache_->begin(windows[index]));
            }
        }
        std::vector<std::optional<PropertyDictionary>> read =
            readDescriptions(asked, mainDisplayOrigin());
        if (connection_->failed()) {
            return std::nullopt;
        }
        for (std::size_t position = 0; position < unknown.size(); ++position) {
            // A window found gone is asked about again: its number may be
            // given to a new window.
            if (cache_ && read[position]) {
                cache_->store(readings[position], *read[position]);
            }
            descriptions[unknown[position]] = std::move(read[position]);
        }
    }
    std::vector<PropertyDictionary> list;
    for (std::optional<PropertyDictionary>& description : descriptions) {
        if (description) {
            list.push_back(std::move(*description));
        }
    }
    return list;
}

std::vector<Display> X11WindowServer::displays() {
    // Window-list coordinates are measured from the main display's top left.
    std::vector<Display> result = connection_->monitors();
    Point origin = mainDisplayOrigin();
    for (Display& display : result) {
        display.bounds.origin.x -= origin.x;
        display.bounds.origin.y -= origin.y;
    }
    return result;
}

std::optional<PropertyDictionary> X11WindowServer::sessionDictionary() {
    PropertyDictionary session;
    session.set(SessionKey::onConsole, true);
    session.set(SessionKey::screenIsLocked, screenLock_->isLocked());
    return session;
}

bool X11WindowServer::preflightScreenCaptureAccess() {
    // Any X client may read another's pixels; captures need only the
    // composite extension to reach windows that are covered.
    const xcb_query_extension_reply_t* composite =
        xcb_get_extension_data(connection_->raw(), &xcb_composite_id);
    return composite != nullptr && composite->present != 0;
}

bool X11WindowServer::requestScreenCaptureAccess() {
    return preflightScreenCaptureAccess();
}

}  // namespace vorsett
