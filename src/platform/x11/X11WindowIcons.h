#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/Image.h"
#include "platform/RunningApplication.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11PropertyDecoding.h"

namespace vorsett {

// The icons client windows publish in "_NET_WM_ICON": one or more square-ish
// images, each as its width, its height and then its pixels in
// non-premultiplied ARGB, one 32-bit value per pixel, rows top to bottom.
//
// A window's icon is read once and kept until the window changes the
// property or goes away (the owner calls `forget`), so the handle of an
// unchanged icon stays the same from one read to the next.
class X11WindowIcons {
  public:
    // The largest side this program accepts; bigger entries are skipped.
    static constexpr std::uint32_t largestSide = largestWindowIconSide;
    // How much of the property is read, in 32-bit values: room for an entry
    // of the largest accepted size and for one entry of each halved size
    // below it, as icon sets usually come. An entry that does not fit ends
    // the list like a damaged one.
    static constexpr std::uint32_t propertyLength = [] {
        std::uint32_t length = 0;
        for (std::uint32_t side = largestSide; side > 0; side /= 2) {
            length += 2 + side * side;
        }
        return length;
    }();

    X11WindowIcons(std::shared_ptr<X11Connection> connection, int wantedPixels);

    // Any thread.
    std::optional<IconHandle> iconOf(xcb_window_t window);
    std::shared_ptr<const Image> image(const IconHandle& handle) const;
    // The window said its icon changed: the next read reads it again.
    void forget(xcb_window_t window);
    // The window is gone: nothing of it is kept.
    void windowDestroyed(xcb_window_t window);

  private:
    std::shared_ptr<X11Connection> connection_;
    const int wantedPixels_;
    mutable std::mutex mutex_;
    // A window without an icon is kept as nothing, so it is not read again.
    std::map<xcb_window_t, std::shared_ptr<const Image>> icons_;
    // Icons whose window said its icon changed, until the next read: a
    // change notice that rewrote the same pixels keeps the image, and with
    // it the handle that callers already hold. Not looked up by handle.
    std::map<xcb_window_t, std::shared_ptr<const Image>> forgotten_;
};

}  // namespace vorsett
