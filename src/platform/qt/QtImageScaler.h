#pragma once

#include "platform/ImageScaler.h"

namespace vorsett {

// Scales with QImage's smooth transformation (bilinear, with area averaging
// when shrinking).
class QtImageScaler : public ImageScaler {
  public:
    std::shared_ptr<const Image> scaled(const Image& image, int pixelWidth, int pixelHeight,
                                        double scale) override;
};

}  // namespace vorsett
