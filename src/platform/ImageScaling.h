#pragma once

#include <memory>

#include "platform/Image.h"

namespace vorsett {

// The image resampled to `pixelWidth` x `pixelHeight` pixels (each at least
// 1) by averaging the source area under each new pixel, in premultiplied
// form so that transparent pixels do not darken edges. The result has the
// given scale (pixels per point). Nothing for an image without pixels.
std::shared_ptr<const Image> scaledImage(const Image& image, int pixelWidth, int pixelHeight,
                                         double scale);

}  // namespace vorsett
