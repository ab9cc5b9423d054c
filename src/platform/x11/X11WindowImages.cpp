#include "platform/x11/X11WindowImages.h"

#include <xcb/composite.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vorsett {

namespace {

template <class Reply>
using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

// A 16.16 fixed-point number of the render extension.
xcb_render_fixed_t fixed(double value) {
    return static_cast<xcb_render_fixed_t>(std::lround(value * 65536.0));
}

// The picture format of `visual`, as the render extension lists it.
xcb_render_pictformat_t formatOfVisual(const xcb_render_query_pict_formats_reply_t& formats,
                                       xcb_visualid_t visual) {
    for (auto screen = xcb_render_query_pict_formats_screens_iterator(&formats); screen.rem > 0;
         xcb_render_pictscreen_next(&screen)) {
        for (auto depth = xcb_render_pictscreen_depths_iterator(screen.data); depth.rem > 0;
             xcb_render_pictdepth_next(&depth)) {
            for (auto entry = xcb_render_pictdepth_visuals_iterator(depth.data); entry.rem > 0;
                 xcb_render_pictvisual_next(&entry)) {
                if (entry.data->visual == visual) {
                    return entry.data->format;
                }
            }
        }
    }
    return 0;
}

}  // namespace

std::unique_ptr<X11WindowImages> X11WindowImages::make(std::shared_ptr<X11Connection> connection,
                                                       std::shared_ptr<X11EventHub> events,
                                                       std::shared_ptr<SerialQueue> queue) {
    std::shared_ptr<X11Redirection> redirection =
        X11Redirection::start(connection, std::move(events), std::move(queue));
    if (!redirection) {
        return nullptr;
    }
    return std::unique_ptr<X11WindowImages>(
        new X11WindowImages(std::move(connection), std::move(redirection)));
}

X11WindowImages::X11WindowImages(std::shared_ptr<X11Connection> connection,
                                 std::shared_ptr<X11Redirection> redirection)
    : connection_(std::move(connection)), redirection_(std::move(redirection)) {
    xcb_connection_t* raw = connection_->raw();
    const xcb_query_extension_reply_t* render = xcb_get_extension_data(raw, &xcb_render_id);
    if (render == nullptr || render->present == 0) {
        return;
    }
    formats_.reset(
        xcb_render_query_pict_formats_reply(raw, xcb_render_query_pict_formats(raw), nullptr),
        &std::free);
    if (!formats_) {
        return;
    }
    // The standard format with 8 bits of alpha, red, green and blue, whose
    // pixels read back as the 0xAARRGGBB words an `Image` holds.
    for (auto format = xcb_render_query_pict_formats_formats_iterator(formats_.get());
         format.rem > 0; xcb_render_pictforminfo_next(&format)) {
        const xcb_render_pictforminfo_t& info = *format.data;
        const xcb_render_directformat_t& direct = info.direct;
        if (info.type == XCB_RENDER_PICT_TYPE_DIRECT && info.depth == 32 &&
            direct.alpha_mask == 0xFF && direct.alpha_shift == 24 && direct.red_mask == 0xFF &&
            direct.red_shift == 16 && direct.green_mask == 0xFF && direct.green_shift == 8 &&
            direct.blue_mask == 0xFF && direct.blue_shift == 0) {
            argb32_ = info.id;
            break;
        }
    }
}

std::shared_ptr<const Image> X11WindowImages::readImage(xcb_drawable_t drawable, int width,
                                                        int height, bool opaque) {
    xcb_connection_t* raw = connection_->raw();
    ReplyPointer<xcb_get_image_reply_t> image(
        xcb_get_image_reply(raw,
                            xcb_get_image(raw, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, 0, 0,
                                          static_cast<std::uint16_t>(width),
                                          static_cast<std::uint16_t>(height), ~0u),
                            nullptr),
        &std::free);
    if (!image || (image->depth != 24 && image->depth != 32)) {
        return nullptr;
    }
    const std::size_t expected = std::size_t(width) * height * 4;
    if (std::size_t(xcb_get_image_data_length(image.get())) < expected) {
        return nullptr;
    }
    // Z pixmaps of depth 24 and 32 are 32 bits a pixel in the server's byte
    // order, which xcb has already made ours: 0x??RRGGBB words.
    std::vector<std::uint32_t> pixels(std::size_t(width) * height);
    std::memcpy(pixels.data(), xcb_get_image_data(image.get()), expected);
    if (opaque || image->depth == 24) {
        for (std::uint32_t& pixel : pixels) {
            pixel |= 0xFF000000u;  // the padding byte holds nothing
        }
    }
    return std::make_shared<const Image>(width, height, std::move(pixels));
}

std::shared_ptr<const Image> X11WindowImages::scaledCapture(xcb_window_t window,
                                                            xcb_visualid_t visual, int width,
                                                            int height, int scaledWidth,
                                                            int scaledHeight) {
    xcb_connection_t* raw = connection_->raw();
    const xcb_render_pictformat_t windowFormat = formatOfVisual(*formats_, visual);
    if (windowFormat == 0 || argb32_ == 0) {
        return nullptr;
    }
    const xcb_pixmap_t pixmap = xcb_generate_id(raw);
    const xcb_render_picture_t source = xcb_generate_id(raw);
    const xcb_render_picture_t target = xcb_generate_id(raw);
    xcb_create_pixmap(raw, 32, pixmap, connection_->root(), static_cast<std::uint16_t>(scaledWidth),
                      static_cast<std::uint16_t>(scaledHeight));
    // Children are drawn too: the picture shows the window as it looks.
    const std::uint32_t includeInferiors = XCB_SUBWINDOW_MODE_INCLUDE_INFERIORS;
    xcb_render_create_picture(raw, source, window, windowFormat, XCB_RENDER_CP_SUBWINDOW_MODE,
                              &includeInferiors);
    xcb_render_create_picture(raw, target, pixmap, argb32_, 0, nullptr);
    // The transform maps target pixels to source pixels.
    const double scaleX = double(width) / scaledWidth;
    const double scaleY = double(height) / scaledHeight;
    const xcb_render_transform_t transform{fixed(scaleX), 0, 0, 0, fixed(scaleY), 0, 0, 0,
                                           fixed(1)};
    xcb_render_set_picture_transform(raw, source, transform);
    static constexpr char filter[] = "good";
    xcb_render_set_picture_filter(raw, source, sizeof(filter) - 1, filter, 0, nullptr);
    xcb_render_composite(raw, XCB_RENDER_PICT_OP_SRC, source, XCB_RENDER_PICTURE_NONE, target, 0, 0,
                         0, 0, 0, 0, static_cast<std::uint16_t>(scaledWidth),
                         static_cast<std::uint16_t>(scaledHeight));
    xcb_render_free_picture(raw, source);
    xcb_render_free_picture(raw, target);
    // A window without alpha comes out opaque; one with alpha keeps it,
    // premultiplied as an `Image` wants it.
    const bool opaque = [&] {
        for (auto format = xcb_render_query_pict_formats_formats_iterator(formats_.get());
             format.rem > 0; xcb_render_pictforminfo_next(&format)) {
            if (format.data->id == windowFormat) {
                return format.data->direct.alpha_mask == 0;
            }
        }
        return true;
    }();
    std::shared_ptr<const Image> image = readImage(pixmap, scaledWidth, scaledHeight, opaque);
    xcb_free_pixmap(raw, pixmap);
    connection_->flush();
    return image;
}

std::shared_ptr<const Image> X11WindowImages::capture(xcb_window_t window, int maximumWidth,
                                                      int maximumHeight) {
    xcb_connection_t* raw = connection_->raw();
    ReplyPointer<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(raw, xcb_get_window_attributes(raw, window), nullptr),
        &std::free);
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) {
        return nullptr;
    }
    // Read from the screen, a window that is not kept would show what covers it.
    if (!redirection_->keepsContentsOf(window)) {
        return nullptr;
    }
    ReplyPointer<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(raw, xcb_get_geometry(raw, window), nullptr), &std::free);
    if (!geometry || geometry->width == 0 || geometry->height == 0) {
        return nullptr;
    }
    const int width = geometry->width;
    const int height = geometry->height;
    const xcb_screen_t& screen = connection_->screen();
    const int boundWidth = maximumWidth > 0 ? std::min<int>(maximumWidth, screen.width_in_pixels)
                                            : screen.width_in_pixels;
    const int boundHeight = maximumHeight > 0
                                ? std::min<int>(maximumHeight, screen.height_in_pixels)
                                : screen.height_in_pixels;
    if (width <= boundWidth && height <= boundHeight) {
        return readImage(window, width, height, false);
    }
    const double scale = std::min(double(boundWidth) / width, double(boundHeight) / height);
    const int scaledWidth = std::max(1, static_cast<int>(std::lround(width * scale)));
    const int scaledHeight = std::max(1, static_cast<int>(std::lround(height * scale)));
    if (formats_) {
        if (std::shared_ptr<const Image> image = scaledCapture(window, attributes->visual, width,
                                                               height, scaledWidth, scaledHeight)) {
            return image;
        }
    }
    // Without the render extension only the top left part that fits is
    // read: never more pixels than the bound.
    return readImage(window, std::min(width, boundWidth), std::min(height, boundHeight), false);
}

}  // namespace vorsett
