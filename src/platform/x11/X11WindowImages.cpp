#include "platform/x11/X11WindowImages.h"

#include <xcb/composite.h>

#include <cstdlib>
#include <cstring>

namespace vorsett {

namespace {

template <class Reply>
using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

// Images larger than this (in pixels) are not read: no real window is, and a
// hostile size must not make us allocate without bound.
constexpr std::uint64_t maximumPixels = 8192ull * 8192ull;

}  // namespace

std::unique_ptr<X11WindowImages> X11WindowImages::make(std::shared_ptr<X11Connection> connection) {
    xcb_connection_t* raw = connection->raw();
    const xcb_query_extension_reply_t* composite = xcb_get_extension_data(raw, &xcb_composite_id);
    if (composite == nullptr || composite->present == 0) {
        return nullptr;
    }
    ReplyPointer<xcb_composite_query_version_reply_t> version(
        xcb_composite_query_version_reply(raw, xcb_composite_query_version(raw, 0, 2), nullptr),
        &std::free);
    if (!version) {
        return nullptr;
    }
    // Automatic redirection changes nothing on screen; a compositing window
    // manager that already redirects keeps doing so.
    xcb_composite_redirect_subwindows(raw, connection->root(), XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    connection->flush();
    return std::unique_ptr<X11WindowImages>(new X11WindowImages(std::move(connection)));
}

X11WindowImages::X11WindowImages(std::shared_ptr<X11Connection> connection)
    : connection_(std::move(connection)) {}

std::shared_ptr<const Image> X11WindowImages::capture(xcb_window_t window) {
    xcb_connection_t* raw = connection_->raw();
    if (connection_->isViewable(window) != true) {
        return nullptr;
    }
    ReplyPointer<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(raw, xcb_get_geometry(raw, window), nullptr), &std::free);
    if (!geometry || geometry->width == 0 || geometry->height == 0 ||
        std::uint64_t(geometry->width) * geometry->height > maximumPixels) {
        return nullptr;
    }
    ReplyPointer<xcb_get_image_reply_t> image(
        xcb_get_image_reply(raw,
                            xcb_get_image(raw, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0,
                                          geometry->width, geometry->height, ~0u),
                            nullptr),
        &std::free);
    if (!image || (image->depth != 24 && image->depth != 32)) {
        return nullptr;
    }
    const int width = geometry->width;
    const int height = geometry->height;
    const std::size_t expected = std::size_t(width) * height * 4;
    if (std::size_t(xcb_get_image_data_length(image.get())) < expected) {
        return nullptr;
    }
    // Z pixmaps of depth 24 and 32 are 32 bits a pixel in the server's byte
    // order, which xcb has already made ours: 0x??RRGGBB words.
    std::vector<std::uint32_t> pixels(std::size_t(width) * height);
    std::memcpy(pixels.data(), xcb_get_image_data(image.get()), expected);
    if (image->depth == 24) {
        for (std::uint32_t& pixel : pixels) {
            pixel |= 0xFF000000u;  // opaque; the padding byte holds nothing
        }
    }
    return std::make_shared<const Image>(width, height, std::move(pixels));
}

}  // namespace vorsett
