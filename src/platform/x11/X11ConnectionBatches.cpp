#include <xcb/xcb.h>

#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Replies.h"

// The connection's readers of many windows at once: each sends every request
// of every window before it waits for the first reply, so the server's
// answers stream back in one round trip instead of one round trip per
// request.

namespace vorsett {

std::vector<X11Connection::ClientFacts> X11Connection::clientFacts(
    const std::vector<xcb_window_t>& windows) {
    struct Pending {
        ProcessRequest process;
        xcb_get_property_cookie_t windowClass;
    };
    std::vector<Pending> pending;
    pending.reserve(windows.size());
    for (xcb_window_t window : windows) {
        ProcessRequest process = requestProcess(window);
        pending.push_back({process, xcb_get_property(connection_, 0, window, XCB_ATOM_WM_CLASS,
                                                     XCB_ATOM_STRING, 0, classByteLimit / 4)});
    }
    std::vector<ClientFacts> facts(windows.size());
    for (std::size_t index = 0; index < pending.size(); ++index) {
        ClientFacts& fact = facts[index];
        fact.pid = processReply(pending[index].process, fact.exists);
        auto reply =
            ownReply(xcb_get_property_reply(connection_, pending[index].windowClass, nullptr));
        if (reply) {
            if (std::optional<std::string> value = decodeByteProperty(propertyReplyOf(*reply))) {
                fact.windowClass = decodeWindowClass(*value);
            }
        }
    }
    return facts;
}

std::vector<std::optional<X11Connection::WindowFacts>> X11Connection::windowFacts(
    const std::vector<xcb_window_t>& windows) {
    struct Pending {
        FrameRequest frame;
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_property_cookie_t types;
        xcb_get_property_cookie_t states;
        ProcessRequest process;
        xcb_get_property_cookie_t windowClass;
        TitleRequest title;
        xcb_get_property_cookie_t allowedActions;
        xcb_get_property_cookie_t motifHints;
    };
    const xcb_atom_t typeAtom = atom("_NET_WM_WINDOW_TYPE");
    const xcb_atom_t stateAtom = atom("_NET_WM_STATE");
    const xcb_atom_t allowedActionsAtom = atom("_NET_WM_ALLOWED_ACTIONS");
    const xcb_atom_t motifHintsAtom = atom("_MOTIF_WM_HINTS");
    constexpr std::uint32_t motifHintsLength = 5;  // flags, functions, decorations, input, status
    std::vector<Pending> pending;
    pending.reserve(windows.size());
    for (xcb_window_t window : windows) {
        Pending request{requestFrame(window),
                        xcb_get_window_attributes(connection_, window),
                        xcb_get_property(connection_, 0, window, typeAtom, XCB_ATOM_ATOM, 0,
                                         defaultPropertyLength),
                        xcb_get_property(connection_, 0, window, stateAtom, XCB_ATOM_ATOM, 0,
                                         defaultPropertyLength),
                        requestProcess(window),
                        xcb_get_property(connection_, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING,
                                         0, classByteLimit / 4),
                        requestTitle(window),
                        xcb_get_property(connection_, 0, window, allowedActionsAtom, XCB_ATOM_ATOM,
                                         0, defaultPropertyLength),
                        xcb_get_property(connection_, 0, window, motifHintsAtom, XCB_ATOM_ANY, 0,
                                         motifHintsLength)};
        pending.push_back(request);
    }
    auto items = [this](xcb_get_property_cookie_t cookie) {
        auto reply = ownReply(xcb_get_property_reply(connection_, cookie, nullptr));
        return reply ? decodeCardinalProperty(propertyReplyOf(*reply)) : std::nullopt;
    };
    auto atoms = [&items](xcb_get_property_cookie_t cookie) {
        return items(cookie).value_or(std::vector<std::uint32_t>{});
    };
    std::vector<std::optional<WindowFacts>> result(windows.size());
    for (std::size_t index = 0; index < pending.size(); ++index) {
        // Every reply is taken, even of a window found gone, so none is left
        // waiting in the connection.
        const Pending& request = pending[index];
        std::optional<Rect> frame = frameReply(request.frame);
        auto attributes =
            ownReply(xcb_get_window_attributes_reply(connection_, request.attributes, nullptr));
        WindowFacts facts;
        facts.types = atoms(request.types);
        facts.states = atoms(request.states);
        bool exists = false;
        facts.pid = processReply(request.process, exists);
        auto windowClass =
            ownReply(xcb_get_property_reply(connection_, request.windowClass, nullptr));
        if (windowClass) {
            if (std::optional<std::string> value =
                    decodeByteProperty(propertyReplyOf(*windowClass))) {
                facts.windowClass = decodeWindowClass(*value);
            }
        }
        facts.title = titleReply(request.title);
        facts.allowedActions = items(request.allowedActions);
        facts.motifHints = items(request.motifHints);
        if (!frame || !attributes) {
            continue;  // gone
        }
        facts.frame = *frame;
        facts.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        result[index] = std::move(facts);
    }
    return result;
}

}  // namespace vorsett
