#include "platform/x11/X11WindowServer.h"

#include <xcb/composite.h>

#include <algorithm>
#include <cstdlib>

namespace vorsett {

namespace {

template <class Reply>
using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

}  // namespace

X11WindowServer::X11WindowServer(std::shared_ptr<X11Connection> connection,
                                 std::shared_ptr<X11ScreenLock> screenLock)
    : connection_(std::move(connection)),
      screenLock_(screenLock ? std::move(screenLock)
                             : std::make_shared<X11ScreenLock>(connection_)) {}

std::optional<PropertyDictionary> X11WindowServer::describe(xcb_window_t window, Point origin,
                                                            bool& onScreen, int& layer) {
    X11Connection& x = *connection_;
    std::optional<Rect> frame = x.windowFrame(window);
    std::optional<bool> viewable = x.isViewable(window);
    if (!frame || !viewable) {
        return std::nullopt;
    }
    std::vector<xcb_atom_t> types = x.windowTypes(window);
    auto hasType = [&](const char* name) {
        return std::find(types.begin(), types.end(), x.atom(name)) != types.end();
    };
    layer = normalLayer;
    if (hasType("_NET_WM_WINDOW_TYPE_DESKTOP")) {
        layer = desktopLayer;
    } else if (hasType("_NET_WM_WINDOW_TYPE_DOCK")) {
        layer = dockLayer;
    } else if (x.hasState(window, "_NET_WM_STATE_ABOVE")) {
        layer = aboveLayer;
    }
    // A minimized window may stay mapped under some window managers; it is
    // on screen only when viewable and not hidden.
    onScreen = *viewable && !x.hasState(window, "_NET_WM_STATE_HIDDEN");

    PropertyDictionary entry;
    entry.set(WindowInfoKey::number, static_cast<std::uint32_t>(window));
    if (std::optional<std::uint32_t> pid = x.windowPID(window)) {
        entry.set(WindowInfoKey::ownerPID, static_cast<std::int64_t>(*pid));
    }
    frame->origin.x -= origin.x;
    frame->origin.y -= origin.y;
    entry.set(WindowInfoKey::bounds, dictionaryFromRect(*frame));
    if (auto windowClass = x.windowClass(window)) {
        entry.set(WindowInfoKey::ownerName,
                  windowClass->second.empty() ? windowClass->first : windowClass->second);
    }
    entry.set(WindowInfoKey::name, x.windowTitle(window).value_or(std::string()));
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
    Point origin = connection_->mainDisplayOrigin();
    if (connection_->failed()) {
        return std::nullopt;
    }
    std::vector<PropertyDictionary> list;
    // The stacking list runs bottom to top; ours runs front to back.
    struct Described {
        PropertyDictionary entry;
        int layer;
    };
    std::vector<Described> described;
    for (auto window = stacking.rbegin(); window != stacking.rend(); ++window) {
        bool onScreen = false;
        int layer = normalLayer;
        std::optional<PropertyDictionary> entry = describe(*window, origin, onScreen, layer);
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
    list.reserve(described.size());
    for (Described& item : described) {
        list.push_back(std::move(item.entry));
    }
    return list;
}

std::optional<std::vector<PropertyDictionary>> X11WindowServer::windowDescriptions(
    const std::vector<WindowNumber>& windowNumbers) {
    std::vector<PropertyDictionary> list;
    Point origin = connection_->mainDisplayOrigin();
    for (WindowNumber number : windowNumbers) {
        bool onScreen = false;
        int layer = normalLayer;
        if (std::optional<PropertyDictionary> entry = describe(number, origin, onScreen, layer)) {
            list.push_back(std::move(*entry));
        }
    }
    if (connection_->failed()) {
        return std::nullopt;
    }
    return list;
}

std::vector<Display> X11WindowServer::displays() {
    // Window-list coordinates are measured from the main display's top left.
    std::vector<Display> result = connection_->monitors();
    Point origin = connection_->mainDisplayOrigin();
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
