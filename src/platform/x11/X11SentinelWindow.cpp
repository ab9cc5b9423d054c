#include "platform/x11/X11SentinelWindow.h"

#include <xcb/shape.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vorsett {

X11SentinelWindow::X11SentinelWindow(std::shared_ptr<X11Connection> connection)
    : connection_(std::move(connection)) {}

X11SentinelWindow::~X11SentinelWindow() {
    if (window_ != XCB_WINDOW_NONE && !connection_->failed()) {
        xcb_destroy_window(connection_->raw(), window_);
        connection_->flush();
    }
}

std::optional<WindowNumber> X11SentinelWindow::orderIn() {
    if (connection_->failed()) {
        return std::nullopt;
    }
    xcb_connection_t* x = connection_->raw();
    if (window_ == XCB_WINDOW_NONE) {
        window_ = xcb_generate_id(x);
        const std::uint32_t overrideRedirect = 1;
        xcb_create_window(x, XCB_COPY_FROM_PARENT, window_, connection_->root(), 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                          XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
        // An empty input region: a click on its pixel reaches the window
        // below, not the root behind it.
        const xcb_query_extension_reply_t* shape = xcb_get_extension_data(x, &xcb_shape_id);
        if (shape != nullptr && shape->present != 0) {
            xcb_shape_rectangles(x, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT,
                                 XCB_CLIP_ORDERING_UNSORTED, window_, 0, 0, 0, nullptr);
        }
    }
    // With no display attached the window stays where it was put last.
    const std::vector<Display> displays = connection_->monitors();
    auto main = std::find_if(displays.begin(), displays.end(),
                             [](const Display& display) { return display.isMain; });
    if (main != displays.end()) {
        const std::uint32_t position[] = {static_cast<std::uint32_t>(static_cast<std::int32_t>(
                                              std::lround(main->bounds.origin.x))),
                                          static_cast<std::uint32_t>(static_cast<std::int32_t>(
                                              std::lround(main->bounds.origin.y)))};
        xcb_configure_window(x, window_, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, position);
    }
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(x, window_, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_map_window(x, window_);
    connection_->flush();
    return static_cast<WindowNumber>(window_);
}

}  // namespace vorsett
