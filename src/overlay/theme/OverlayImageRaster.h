#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/Geometry.h"

namespace vorsett {

// The geometry of showing an image in a layer view: where the image layer
// goes, at which scale and pixel size its bitmap is made, and which ready
// bitmap of an image can stand in for rendering.
struct OverlayImageRaster {
    // Application icons carry a margin inside their artwork; their layer is
    // enlarged by this factor about the view's centre so the artwork itself
    // fills the view.
    static constexpr double applicationIconScale = 128.0 / 103.0;

    struct PixelSize {
        std::int64_t width = 0;
        std::int64_t height = 0;

        friend bool operator==(const PixelSize&, const PixelSize&) = default;
    };

    // What to render: the image's size fitted into the layer, in points, and
    // the bitmap's size in pixels.
    struct Request {
        Size drawSize;
        PixelSize pixelSize;

        friend bool operator==(const Request&, const Request&) = default;
    };

    // The image layer's frame for a view's bounds.
    static Rect imageLayerFrame(const Rect& bounds, bool isApplicationIcon);

    // Pixels per point: the override, else the window's, else the screen's,
    // else 2; never below 1.
    static double scale(std::optional<double> override, std::optional<double> windowScale,
                        std::optional<double> screenScale);

    // The image fitted into the layer keeping its aspect ratio, at `scale`;
    // nothing when the layer or the image has no area.
    static std::optional<Request> request(Size layerSize, Size imageSize, double scale);

    // The index of the ready bitmap to show instead of rendering: one between
    // 1 and 2 times the needed size in each direction, the smallest such
    // (the earliest of equals); nothing when none qualifies.
    static std::optional<std::size_t> suitableBitmap(const std::vector<PixelSize>& bitmaps,
                                                     PixelSize needed);
};

}  // namespace vorsett
