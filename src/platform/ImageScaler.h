#pragma once

#include <memory>

#include "platform/Image.h"
#include "platform/Installed.h"

namespace vorsett {

// Resampling of images, done by the host's image library (Qt's smooth
// scaling in the program) so that the core never resamples pixels by hand.
class ImageScaler {
  public:
    virtual ~ImageScaler() = default;

    // The image resampled with high-quality filtering to `pixelWidth` by
    // `pixelHeight` pixels (each at least 1), with `scale` pixels per point.
    // Nothing for an image without pixels.
    virtual std::shared_ptr<const Image> scaled(const Image& image, int pixelWidth, int pixelHeight,
                                                double scale) = 0;
};

}  // namespace vorsett
