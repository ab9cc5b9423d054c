#pragma once

#include <xcb/res.h>
#include <xcb/xcb.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Geometry.h"
#include "platform/WindowServer.h"

namespace vorsett {

// One connection to an X server, with the atoms it uses interned on demand. xcb may be used
// from any thread; the atom table has its own lock. Every read answers absent
// when the window is gone or the property is missing, because a client window
// can be destroyed between any two requests.
class X11Connection {
  public:
    // Connects to `display` (empty: $DISPLAY). Nothing when no server answers.
    static std::shared_ptr<X11Connection> open(const std::string& display = {});

    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    xcb_connection_t* raw() const { return connection_; }
    xcb_window_t root() const { return screen_->root; }
    const xcb_screen_t& screen() const { return *screen_; }
    int screenNumber() const { return screenNumber_; }

    // Whether the connection broke (the server went away, or a request it
    // could not take). xcb answers nothing on a broken connection from then
    // on, so every reader that could take that for "no windows" asks this
    // and reports no answer instead. The first time it is seen broken, it is
    // logged as a fault.
    bool failed();

    // The atom of `name`, interned once and remembered.
    xcb_atom_t atom(std::string_view name);

    // The most a property read takes unless told otherwise, in 32-bit units:
    // larger values are not client metadata we want, and a hostile or broken
    // client cannot make us allocate more.
    static constexpr std::uint32_t defaultPropertyLength = 1u << 20;

    // Raw property reads of at most `length` 32-bit units (what lies beyond
    // is not read). `type` XCB_ATOM_ANY accepts any type.
    std::optional<std::vector<std::uint32_t>> cardinals(
        xcb_window_t window, xcb_atom_t property, xcb_atom_t type = XCB_ATOM_ANY,
        std::uint32_t length = defaultPropertyLength);
    std::optional<std::string> bytes(xcb_window_t window, xcb_atom_t property,
                                     xcb_atom_t type = XCB_ATOM_ANY,
                                     xcb_atom_t* actualType = nullptr,
                                     std::uint32_t length = defaultPropertyLength);

    // The client windows the window manager manages, bottom to top.
    std::vector<xcb_window_t> clientListStacking();
    std::optional<xcb_window_t> activeWindow();
    std::optional<std::uint32_t> currentDesktop();
    std::optional<std::uint32_t> desktopCount();

    // Facts of one client window; absent once the window is gone.
    // The process of the client that made the window, as the X server knows
    // it (the X-Resource extension); "_NET_WM_PID" only where the server
    // cannot say (no extension, or a client on another machine). A window's
    // own claim is not trusted: any client may write any number there.
    std::optional<std::uint32_t> windowPID(xcb_window_t window);
    std::optional<std::uint32_t> windowDesktop(xcb_window_t window);
    // "_NET_WM_NAME" in UTF-8, else (when it is absent or empty) the legacy
    // "WM_NAME"; at most `titleByteLimit` bytes of it, cut before a character
    // that would not fit whole. Nobody reads a longer title, and a client must not make
    // every reader copy megabytes each time it renames its window.
    std::optional<std::string> windowTitle(xcb_window_t window);
    static constexpr std::uint32_t titleByteLimit = 4096;
    // The instance and class parts of "WM_CLASS", read as far as
    // `classByteLimit` bytes.
    std::optional<std::pair<std::string, std::string>> windowClass(xcb_window_t window);
    static constexpr std::uint32_t classByteLimit = 1024;
    std::vector<xcb_atom_t> windowStates(xcb_window_t window);
    std::vector<xcb_atom_t> windowTypes(xcb_window_t window);
    bool hasState(xcb_window_t window, std::string_view state);
    // The frame the user sees (the client area grown by the window manager's
    // decorations), in root coordinates (y down).
    std::optional<Rect> windowFrame(xcb_window_t window);
    std::optional<bool> isViewable(xcb_window_t window);

    // Facts of many windows at once: every request goes out before the
    // first reply is awaited, so any number of windows costs one round trip
    // (X11ConnectionBatches.cpp).
    //
    // What the map of client windows keeps of each: whether it exists, the
    // process that made it (as `windowPID` finds it) and its "WM_CLASS".
    struct ClientFacts {
        bool exists = false;
        std::optional<std::uint32_t> pid;
        std::optional<std::pair<std::string, std::string>> windowClass;
    };
    std::vector<ClientFacts> clientFacts(const std::vector<xcb_window_t>& windows);
    // What the window list says of a window, each as the reader of one
    // window above finds it.
    struct WindowFacts {
        Rect frame;
        bool viewable = false;
        std::vector<xcb_atom_t> types;
        std::vector<xcb_atom_t> states;
        std::optional<std::uint32_t> pid;
        std::optional<std::pair<std::string, std::string>> windowClass;
        std::optional<std::string> title;
        // "_NET_WM_ALLOWED_ACTIONS" and "_MOTIF_WM_HINTS"; absent where the
        // window has no such property.
        std::optional<std::vector<xcb_atom_t>> allowedActions;
        std::optional<std::vector<std::uint32_t>> motifHints;
    };
    // Nothing for a window that is gone.
    std::vector<std::optional<WindowFacts>> windowFacts(const std::vector<xcb_window_t>& windows);

    // The monitors in root coordinates; at least one, exactly one main. A
    // server without RandR 1.5 has one monitor: the root window.
    std::vector<Display> monitors();
    // The main monitor's top left in root coordinates: the zero point of the
    // window list's and the accessibility frames' coordinates.
    Point mainDisplayOrigin();

    // Whether an EWMH window manager runs: the root's
    // "_NET_SUPPORTING_WM_CHECK" names a live window that names itself. A
    // manager that exited leaves the root's property behind, pointing at a
    // window that is gone.
    bool windowManagerRuns();

    // Requests of the window manager, as a pager or task switcher makes them.
    // `activate` moves to the window's desktop first when it is elsewhere,
    // then asks for the window to be shown (un-minimized), raised and
    // focused; `timestamp` is the server time of the user's key event. Each
    // answers false, sending nothing, when no window manager runs to carry
    // the request out: nobody else acts on these messages.
    bool activate(xcb_window_t window, xcb_timestamp_t timestamp);
    bool minimize(xcb_window_t window);
    bool raise(xcb_window_t window);

    // A thread blocked waiting for this connection's events is woken by an
    // event posted to an input-only window of its own: `createWakeWindow`
    // makes one, `postWake` sends the event (from any thread) and flushes.
    xcb_window_t createWakeWindow();
    void postWake(xcb_window_t wakeWindow);

    // Sends a client message to the root window as EWMH asks of pagers and
    // task switchers.
    void sendRootMessage(xcb_window_t window, xcb_atom_t type,
                         const std::array<std::uint32_t, 5>& data);
    void flush();
    // The sequence number of a no-op request sent now: two readings less one
    // are the requests this connection sent between them. Tests use it to
    // show that a path does not talk to the server.
    std::uint32_t requestSequence();
    // Flushes and waits until the server has carried out every request sent
    // so far, so that another client's next request sees their effect.
    void sync();

  private:
    // Whether `named`, the root's "_NET_SUPPORTING_WM_CHECK", names itself.
    bool namesItself(std::optional<xcb_window_t> named);
    X11Connection(xcb_connection_t* connection, int screenNumber);

    // The two questions of `windowPID`, sent together: the server's own
    // word (X-Resource) where it has one, and the window's claim.
    struct ProcessRequest {
        std::optional<xcb_res_query_client_ids_cookie_t> ids;
        xcb_get_property_cookie_t claim;
    };
    ProcessRequest requestProcess(xcb_window_t window);
    // Absent when the window is gone (`exists` false) or names no process.
    std::optional<std::uint32_t> processReply(const ProcessRequest& request, bool& exists);
    // The two names of `windowTitle`, asked for together.
    struct TitleRequest {
        xcb_get_property_cookie_t name;
        xcb_get_property_cookie_t legacyName;
    };
    TitleRequest requestTitle(xcb_window_t window);
    std::optional<std::string> titleReply(const TitleRequest& request);
    // The three questions of `windowFrame`.
    struct FrameRequest {
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t origin;
        xcb_get_property_cookie_t extents;
    };
    FrameRequest requestFrame(xcb_window_t window);
    std::optional<Rect> frameReply(const FrameRequest& request);

    xcb_connection_t* connection_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
    int screenNumber_ = 0;
    std::once_flag resourcesChecked_;
    bool hasClientIds_ = false;
    std::once_flag monitorsChecked_;
    bool hasMonitors_ = false;
    std::atomic<bool> failureLogged_{false};
    std::mutex atomsMutex_;
    std::unordered_map<std::string, xcb_atom_t> atoms_;
};

}  // namespace vorsett
