#pragma once

#include <xcb/render.h>

#include <memory>
#include <optional>

#include "platform/Image.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11EventHub.h"
#include "platform/x11/X11Redirection.h"

namespace vorsett {

// Still images of single client windows. The composite extension keeps the
// contents of top-level windows off screen (automatic redirection, within the
// bounds X11Redirection sets), so a window covered by others is captured as it
// looks, not with what covers it; a window whose contents are not kept is not
// captured at all.
//
// No capture is larger than the root window: a client can make its window
// as big as X allows, and a preview never needs more than a screen's worth
// of pixels. A bigger window is scaled down on the server with the render
// extension, keeping its aspect, so only the small image crosses the
// connection; a server without the extension gives the part that fits.
class X11WindowImages {
  public:
    // Nothing without the composite extension. Captures and the choice of
    // redirected windows run on `queue`.
    static std::unique_ptr<X11WindowImages> make(std::shared_ptr<X11Connection> connection,
                                                 std::shared_ptr<X11EventHub> events,
                                                 std::shared_ptr<SerialQueue> queue);

    // The window's contents without the window manager's decorations, at
    // most `maximumWidth` x `maximumHeight` pixels (0: the root window's size
    // is the only bound); nothing when the window is gone, unmapped
    // (minimized, on another desktop), not kept off screen or of a depth we
    // do not read. `queue` only.
    std::shared_ptr<const Image> capture(xcb_window_t window, int maximumWidth = 0,
                                         int maximumHeight = 0);

    const X11Redirection& redirection() const { return *redirection_; }

  private:
    X11WindowImages(std::shared_ptr<X11Connection> connection,
                    std::shared_ptr<X11Redirection> redirection);
    std::shared_ptr<const Image> readImage(xcb_drawable_t drawable, int width, int height,
                                           bool opaque);
    std::shared_ptr<const Image> scaledCapture(xcb_window_t window, xcb_visualid_t visual,
                                               int width, int height, int scaledWidth,
                                               int scaledHeight);

    std::shared_ptr<X11Connection> connection_;
    std::shared_ptr<X11Redirection> redirection_;
    // Absent without the render extension.
    std::shared_ptr<xcb_render_query_pict_formats_reply_t> formats_;
    xcb_render_pictformat_t argb32_ = 0;
};

}  // namespace vorsett
