#pragma once

#include "platform/ImageDataDecoder.h"

namespace vorsett {

// Decodes bitmap bytes with Qt's image reader.
class QtImageDataDecoder final : public ImageDataDecoder {
  public:
    std::shared_ptr<const Image> decode(std::string_view bytes) override;
};

}  // namespace vorsett
