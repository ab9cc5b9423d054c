#include "overlay/theme/OverlayImageRaster.h"

#include <algorithm>
#include <cmath>

namespace vorsett {

Rect OverlayImageRaster::imageLayerFrame(const Rect& bounds, bool isApplicationIcon) {
    if (!isApplicationIcon) {
        return bounds;
    }
    const double width = bounds.width() * applicationIconScale;
    const double height = bounds.height() * applicationIconScale;
    return Rect{bounds.midX() - width / 2, bounds.midY() - height / 2, width, height};
}

double OverlayImageRaster::scale(std::optional<double> override, std::optional<double> windowScale,
                                 std::optional<double> screenScale) {
    double s = override ? *override : windowScale ? *windowScale : screenScale ? *screenScale : 2.0;
    return std::max(s, 1.0);
}

std::optional<OverlayImageRaster::Request> OverlayImageRaster::request(Size layerSize,
                                                                       Size imageSize,
                                                                       double scale) {
    if (!(layerSize.width > 0) || !(layerSize.height > 0) || !(imageSize.width > 0) ||
        !(imageSize.height > 0)) {
        return std::nullopt;
    }
    const double fit =
        std::min(layerSize.width / imageSize.width, layerSize.height / imageSize.height);
    const Size draw{imageSize.width * fit, imageSize.height * fit};
    // Pixel sizes round halves away from zero and are at least one pixel.
    const auto pixels = [&](double points) {
        return std::max(static_cast<std::int64_t>(std::llround(scale * points)), std::int64_t{1});
    };
    return Request{draw, PixelSize{pixels(draw.width), pixels(draw.height)}};
}

std::optional<std::size_t> OverlayImageRaster::suitableBitmap(const std::vector<PixelSize>& bitmaps,
                                                              PixelSize needed) {
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < bitmaps.size(); ++i) {
        const PixelSize& b = bitmaps[i];
        bool suitable = needed.width <= b.width && b.width <= 2 * needed.width &&
                        needed.height <= b.height && b.height <= 2 * needed.height;
        if (suitable &&
            (!best || b.width * b.height < bitmaps[*best].width * bitmaps[*best].height)) {
            best = i;
        }
    }
    return best;
}

}  // namespace vorsett
