#include "platform/x11/X11Connection.h"

#include <xcb/randr.h>
#include <xcb/res.h>

#include <algorithm>
#include <cstdlib>

#include "platform/Log.h"
#include "platform/x11/X11PropertyDecoding.h"
#include "platform/x11/X11Replies.h"

namespace vorsett {

namespace {

template <class Reply>
X11ReplyPointer<Reply> own(Reply* reply) {
    return ownReply(reply);
}

X11PropertyReply propertyReply(const xcb_get_property_reply_t& reply) {
    return propertyReplyOf(reply);
}

const Logger& connectionLog() {
    static const Logger log{"X11Connection"};
    return log;
}

}  // namespace

std::shared_ptr<X11Connection> X11Connection::open(const std::string& display) {
    int screenNumber = 0;
    xcb_connection_t* connection =
        xcb_connect(display.empty() ? nullptr : display.c_str(), &screenNumber);
    if (connection == nullptr || xcb_connection_has_error(connection) != 0) {
        if (connection != nullptr) {
            xcb_disconnect(connection);
        }
        return nullptr;
    }
    std::shared_ptr<X11Connection> result(new X11Connection(connection, screenNumber));
    if (result->screen_ == nullptr) {
        return nullptr;
    }
    return result;
}

X11Connection::X11Connection(xcb_connection_t* connection, int screenNumber)
    : connection_(connection), screenNumber_(screenNumber) {
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    for (int index = 0; screens.rem > 0; ++index, xcb_screen_next(&screens)) {
        if (index == screenNumber_) {
            screen_ = screens.data;
            break;
        }
    }
}

X11Connection::~X11Connection() {
    xcb_disconnect(connection_);
}

bool X11Connection::failed() {
    const int error = xcb_connection_has_error(connection_);
    if (error == 0) {
        return false;
    }
    if (!failureLogged_.exchange(true)) {
        connectionLog().fault("The connection to the X server broke (xcb error " +
                              std::to_string(error) +
                              "); the window list has no answer from now on");
    }
    return true;
}

xcb_atom_t X11Connection::atom(std::string_view name) {
    std::string key(name);
    {
        std::lock_guard lock(atomsMutex_);
        if (auto found = atoms_.find(key); found != atoms_.end()) {
            return found->second;
        }
    }
    auto reply = own(xcb_intern_atom_reply(
        connection_,
        xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(key.size()), key.data()),
        nullptr));
    xcb_atom_t value = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::lock_guard lock(atomsMutex_);
    atoms_.emplace(std::move(key), value);
    return value;
}

std::optional<std::vector<std::uint32_t>> X11Connection::cardinals(xcb_window_t window,
                                                                   xcb_atom_t property,
                                                                   xcb_atom_t type,
                                                                   std::uint32_t length) {
    auto reply = own(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, property, type, 0, length), nullptr));
    if (!reply) {
        return std::nullopt;
    }
    return decodeCardinalProperty(propertyReply(*reply));
}

std::optional<std::string> X11Connection::bytes(xcb_window_t window, xcb_atom_t property,
                                                xcb_atom_t type, xcb_atom_t* actualType,
                                                std::uint32_t length) {
    auto reply = own(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, property, type, 0, length), nullptr));
    if (!reply) {
        return std::nullopt;
    }
    std::optional<std::string> value = decodeByteProperty(propertyReply(*reply));
    if (value && actualType != nullptr) {
        *actualType = reply->type;
    }
    return value;
}

std::vector<xcb_window_t> X11Connection::clientListStacking() {
    auto windows = cardinals(root(), atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
    if (!windows) {
        // Some window managers keep only the mapping-order list.
        windows = cardinals(root(), atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
    }
    return windows.value_or(std::vector<std::uint32_t>{});
}

std::optional<xcb_window_t> X11Connection::activeWindow() {
    auto values = cardinals(root(), atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    if (!values || values->empty() || values->front() == XCB_WINDOW_NONE) {
        return std::nullopt;
    }
    return values->front();
}

std::optional<std::uint32_t> X11Connection::currentDesktop() {
    auto values = cardinals(root(), atom("_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL);
    if (!values || values->empty()) {
        return std::nullopt;
    }
    return values->front();
}

std::optional<std::uint32_t> X11Connection::desktopCount() {
    auto values = cardinals(root(), atom("_NET_NUMBER_OF_DESKTOPS"), XCB_ATOM_CARDINAL);
    if (!values || values->empty()) {
        return std::nullopt;
    }
    return values->front();
}

X11Connection::ProcessRequest X11Connection::requestProcess(xcb_window_t window) {
    std::call_once(resourcesChecked_, [this] {
        const xcb_query_extension_reply_t* resources =
            xcb_get_extension_data(connection_, &xcb_res_id);
        if (resources == nullptr || resources->present == 0) {
            return;
        }
        auto version = own(xcb_res_query_version_reply(
            connection_, xcb_res_query_version(connection_, 1, 2), nullptr));
        hasClientIds_ = version && (version->server_major > 1 ||
                                    (version->server_major == 1 && version->server_minor >= 2));
    });
    // Both questions go out at once. The property's answer also says
    // whether the window still exists: the server knows the client of any
    // id in its range, made or not.
    ProcessRequest request;
    if (hasClientIds_) {
        const xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        request.ids = xcb_res_query_client_ids(connection_, 1, &spec);
    }
    request.claim =
        xcb_get_property(connection_, 0, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1);
    return request;
}

std::optional<std::uint32_t> X11Connection::processReply(const ProcessRequest& request,
                                                         bool& exists) {
    xcb_generic_error_t* error = nullptr;
    auto ids = own(request.ids ? xcb_res_query_client_ids_reply(connection_, *request.ids, &error)
                               : nullptr);
    std::free(error);
    error = nullptr;
    auto claim = own(xcb_get_property_reply(connection_, request.claim, &error));
    std::free(error);
    exists = claim != nullptr;
    if (!claim) {
        return std::nullopt;  // gone
    }
    if (ids) {
        for (auto id = xcb_res_query_client_ids_ids_iterator(ids.get()); id.rem > 0;
             xcb_res_client_id_value_next(&id)) {
            if ((id.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) != 0 &&
                xcb_res_client_id_value_value_length(id.data) == 1) {
                const std::uint32_t pid = *xcb_res_client_id_value_value(id.data);
                if (pid != 0) {
                    return pid;
                }
            }
        }
    }
    if (claim->type != XCB_ATOM_CARDINAL || claim->format != 32 ||
        xcb_get_property_value_length(claim.get()) < 4) {
        return std::nullopt;
    }
    const std::uint32_t claimed =
        *static_cast<const std::uint32_t*>(xcb_get_property_value(claim.get()));
    return claimed != 0 ? std::optional<std::uint32_t>(claimed) : std::nullopt;
}

std::optional<std::uint32_t> X11Connection::windowPID(xcb_window_t window) {
    bool exists = false;
    return processReply(requestProcess(window), exists);
}

std::optional<std::uint32_t> X11Connection::windowDesktop(xcb_window_t window) {
    auto values = cardinals(window, atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL);
    if (!values || values->empty()) {
        return std::nullopt;
    }
    return values->front();
}

X11Connection::TitleRequest X11Connection::requestTitle(xcb_window_t window) {
    constexpr std::uint32_t length = titleByteLimit / 4;
    return TitleRequest{
        xcb_get_property(connection_, 0, window, atom("_NET_WM_NAME"), XCB_ATOM_ANY, 0, length),
        xcb_get_property(connection_, 0, window, XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 0, length)};
}

std::optional<std::string> X11Connection::titleReply(const TitleRequest& request) {
    auto name = own(xcb_get_property_reply(connection_, request.name, nullptr));
    auto legacy = own(xcb_get_property_reply(connection_, request.legacyName, nullptr));
    return decodeWindowTitle(name ? propertyReply(*name) : X11PropertyReply{},
                             legacy ? propertyReply(*legacy) : X11PropertyReply{},
                             atom("UTF8_STRING"), titleByteLimit);
}

std::optional<std::string> X11Connection::windowTitle(xcb_window_t window) {
    return titleReply(requestTitle(window));
}

std::optional<std::pair<std::string, std::string>> X11Connection::windowClass(xcb_window_t window) {
    auto value = bytes(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, nullptr, classByteLimit / 4);
    if (!value) {
        return std::nullopt;
    }
    return decodeWindowClass(*value);
}

std::vector<xcb_atom_t> X11Connection::windowStates(xcb_window_t window) {
    return cardinals(window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM)
        .value_or(std::vector<std::uint32_t>{});
}

std::vector<xcb_atom_t> X11Connection::windowTypes(xcb_window_t window) {
    return cardinals(window, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM)
        .value_or(std::vector<std::uint32_t>{});
}

bool X11Connection::hasState(xcb_window_t window, std::string_view state) {
    std::vector<xcb_atom_t> states = windowStates(window);
    return std::find(states.begin(), states.end(), atom(state)) != states.end();
}

X11Connection::FrameRequest X11Connection::requestFrame(xcb_window_t window) {
    return FrameRequest{xcb_get_geometry(connection_, window),
                        xcb_translate_coordinates(connection_, window, root(), 0, 0),
                        xcb_get_property(connection_, 0, window, atom("_NET_FRAME_EXTENTS"),
                                         XCB_ATOM_CARDINAL, 0, 4)};
}

std::optional<Rect> X11Connection::frameReply(const FrameRequest& request) {
    auto geometry = own(xcb_get_geometry_reply(connection_, request.geometry, nullptr));
    auto translated = own(xcb_translate_coordinates_reply(connection_, request.origin, nullptr));
    auto extentsReply = own(xcb_get_property_reply(connection_, request.extents, nullptr));
    if (!geometry || !translated) {
        return std::nullopt;
    }
    const X11FrameExtents extents = decodeFrameExtents(
        extentsReply ? decodeCardinalProperty(propertyReply(*extentsReply)) : std::nullopt);
    return Rect{translated->dst_x - extents.left, translated->dst_y - extents.top,
                geometry->width + extents.left + extents.right,
                geometry->height + extents.top + extents.bottom};
}

std::optional<Rect> X11Connection::windowFrame(xcb_window_t window) {
    return frameReply(requestFrame(window));
}

std::optional<bool> X11Connection::isViewable(xcb_window_t window) {
    auto attributes = own(xcb_get_window_attributes_reply(
        connection_, xcb_get_window_attributes(connection_, window), nullptr));
    if (!attributes) {
        return std::nullopt;
    }
    return attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

std::vector<Display> X11Connection::monitors() {
    // A request of an extension the server lacks breaks the whole
    // connection, so the extension and its version are asked first.
    std::call_once(monitorsChecked_, [this] {
        const xcb_query_extension_reply_t* randr =
            xcb_get_extension_data(connection_, &xcb_randr_id);
        if (randr == nullptr || randr->present == 0) {
            return;
        }
        auto version = own(xcb_randr_query_version_reply(
            connection_, xcb_randr_query_version(connection_, 1, 5), nullptr));
        hasMonitors_ = version && (version->major_version > 1 ||
                                   (version->major_version == 1 && version->minor_version >= 5));
    });
    std::vector<Display> result;
    auto monitors =
        own(hasMonitors_ ? xcb_randr_get_monitors_reply(
                               connection_, xcb_randr_get_monitors(connection_, root(), 1), nullptr)
                         : nullptr);
    if (monitors) {
        std::uint32_t index = 1;
        for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem > 0;
             xcb_randr_monitor_info_next(&it), ++index) {
            const xcb_randr_monitor_info_t& info = *it.data;
            result.push_back(Display{
                index,
                Rect{double(info.x), double(info.y), double(info.width), double(info.height)},
                info.primary != 0, false});
        }
    }
    if (result.empty()) {
        const xcb_screen_t& rootScreen = screen();
        result.push_back(Display{
            1, Rect{0, 0, double(rootScreen.width_in_pixels), double(rootScreen.height_in_pixels)},
            true, false});
    }
    if (std::none_of(result.begin(), result.end(), [](const Display& d) { return d.isMain; })) {
        result.front().isMain = true;
    }
    return result;
}

Point X11Connection::mainDisplayOrigin() {
    std::vector<Display> all = monitors();
    return std::find_if(all.begin(), all.end(), [](const Display& d) { return d.isMain; })
        ->bounds.origin;
}

void X11Connection::sendRootMessage(xcb_window_t window, xcb_atom_t type,
                                    const std::array<std::uint32_t, 5>& data) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    std::copy(data.begin(), data.end(), event.data.data32);
    xcb_send_event(connection_, 0, root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}

bool X11Connection::windowManagerRuns() {
    auto named = cardinals(root(), atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW);
    return namesItself(named && !named->empty() ? std::optional(named->front()) : std::nullopt);
}

bool X11Connection::namesItself(std::optional<xcb_window_t> named) {
    // The window manager's own window names itself: a window left behind by
    // one that quit does not.
    if (!named || *named == XCB_WINDOW_NONE) {
        return false;
    }
    auto itself = cardinals(*named, atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW);
    return itself && !itself->empty() && itself->front() == *named;
}

bool X11Connection::activate(xcb_window_t window, xcb_timestamp_t timestamp) {
    // The questions go out together, so a switch waits for two answers from
    // the server rather than four in a row.
    const xcb_atom_t check = atom("_NET_SUPPORTING_WM_CHECK");
    const xcb_get_property_cookie_t named =
        xcb_get_property(connection_, 0, root(), check, XCB_ATOM_WINDOW, 0, 1);
    const xcb_get_property_cookie_t windowDesktop =
        xcb_get_property(connection_, 0, window, atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 0, 1);
    const xcb_get_property_cookie_t current = xcb_get_property(
        connection_, 0, root(), atom("_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL, 0, 1);
    auto first = [](std::optional<std::vector<std::uint32_t>> values) {
        return values && !values->empty() ? std::optional(values->front()) : std::nullopt;
    };
    auto answer = [&](xcb_get_property_cookie_t cookie) {
        auto reply = own(xcb_get_property_reply(connection_, cookie, nullptr));
        return reply ? first(decodeCardinalProperty(propertyReply(*reply))) : std::nullopt;
    };
    const std::optional<std::uint32_t> manager = answer(named);
    const std::optional<std::uint32_t> desktop = answer(windowDesktop);
    const std::optional<std::uint32_t> currentDesktop = answer(current);
    if (!namesItself(manager)) {
        return false;
    }
    // Requests from a pager or task switcher carry source indication 2, so the
    // window manager does not treat them as an application stealing focus.
    constexpr std::uint32_t fromPager = 2;
    constexpr std::uint32_t allDesktops = 0xFFFFFFFF;
    // Some window managers (Openbox) refuse to activate a window on another
    // desktop, even for a pager, so its desktop is shown first. Showing it
    // focuses the window focused there last on the way; a client that takes
    // that focus late may take it from the window asked for, which is why the
    // activation's confirmation wants the focus seen twice.
    if (desktop && *desktop != allDesktops && desktop != currentDesktop) {
        sendRootMessage(root(), atom("_NET_CURRENT_DESKTOP"), {*desktop, timestamp, 0, 0, 0});
    }
    sendRootMessage(window, atom("_NET_ACTIVE_WINDOW"), {fromPager, timestamp, 0, 0, 0});
    flush();
    return true;
}

bool X11Connection::minimize(xcb_window_t window) {
    if (!windowManagerRuns()) {
        return false;
    }
    constexpr std::uint32_t iconicState = 3;
    sendRootMessage(window, atom("WM_CHANGE_STATE"), {iconicState, 0, 0, 0, 0});
    flush();
    return true;
}

bool X11Connection::raise(xcb_window_t window) {
    if (!windowManagerRuns()) {
        return false;
    }
    constexpr std::uint32_t fromPager = 2;
    constexpr std::uint32_t above = 0;
    sendRootMessage(window, atom("_NET_RESTACK_WINDOW"), {fromPager, XCB_WINDOW_NONE, above, 0, 0});
    flush();
    return true;
}

xcb_window_t X11Connection::createWakeWindow() {
    xcb_window_t window = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, root(), 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    return window;
}

void X11Connection::postWake(xcb_window_t wakeWindow) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = wakeWindow;
    event.type = atom("_VORSETT_WAKE");
    xcb_send_event(connection_, 0, wakeWindow, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&event));
    flush();
}

void X11Connection::flush() {
    xcb_flush(connection_);
}

std::uint32_t X11Connection::requestSequence() {
    const xcb_get_input_focus_cookie_t cookie = xcb_get_input_focus(connection_);
    xcb_discard_reply(connection_, cookie.sequence);
    return cookie.sequence;
}

void X11Connection::sync() {
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

}  // namespace vorsett
