#pragma once

#include <memory>

#include "platform/WindowServer.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11DescriptionCache.h"
#include "platform/x11/X11EventHub.h"
#include "platform/x11/X11ScreenLock.h"

namespace vorsett {

// The window server of an X11 desktop with an EWMH window manager: the
// managed client windows in stacking order, described with the keys the
// inventory reads; the monitors; a login session that is always on the
// console, and locked as its screen lock says.
//
// Window numbers are X window ids. Layers follow the window type: the desktop
// below everything, docks and windows kept above in front of normal windows.
//
// With an event hub, the managed windows are described from what the server
// last said of them until it tells of a change (the hub's facts cache), and so
// are the few other windows asked about one at a time (X11DescriptionCache).
class X11WindowServer final : public WindowServer {
  public:
    // Without a screen lock of its own, the server follows one that sees only
    // the screen saver.
    explicit X11WindowServer(std::shared_ptr<X11Connection> connection,
                             std::shared_ptr<X11ScreenLock> screenLock = nullptr,
                             std::shared_ptr<X11EventHub> events = nullptr);

    std::optional<std::vector<PropertyDictionary>> windowList(WindowListOptions options) override;
    // With an event hub, its count of handled events: the list is described from what the hub
    // heard, and what it hears is all that can change it.
    std::optional<std::uint64_t> windowListChangeCount() override;
    std::optional<std::vector<PropertyDictionary>> windowDescriptions(
        const std::vector<WindowNumber>& windowNumbers) override;
    std::vector<Display> displays() override;
    std::optional<PropertyDictionary> sessionDictionary() override;
    bool preflightScreenCaptureAccess() override;
    bool requestScreenCaptureAccess() override;

    // The layer a window of these types and states is drawn in.
    static constexpr int desktopLayer = -2147483623;
    static constexpr int normalLayer = 0;
    static constexpr int aboveLayer = 3;
    static constexpr int dockLayer = 20;

  private:
    // Nothing when the window is gone. Frames are moved so that `origin` (the
    // main display's top left in root coordinates) is the zero point.
    // All windows of a list are read at once (one round trip), then each
    // is described from what was read.
    std::optional<PropertyDictionary> describe(
        xcb_window_t window, const std::optional<X11Connection::WindowFacts>& facts, Point origin,
        bool& onScreen, int& layer);

    // The main display's top left: the hub's, or asked of the server.
    Point mainDisplayOrigin();
    // What is known of `windows`: with an event hub from its facts cache,
    // reading only the windows that changed.
    std::vector<std::optional<X11Connection::WindowFacts>> factsOf(
        const std::vector<xcb_window_t>& windows);
    // The descriptions of `windows`, in their order.
    std::vector<std::optional<PropertyDictionary>> readDescriptions(
        const std::vector<xcb_window_t>& windows, Point origin);

    std::shared_ptr<X11Connection> connection_;
    std::shared_ptr<X11ScreenLock> screenLock_;
    std::shared_ptr<X11EventHub> events_;
    std::unique_ptr<X11DescriptionCache> cache_;  // with an event hub only
};

}  // namespace vorsett
