#pragma once

#include <memory>
#include <string_view>

#include "platform/Image.h"

namespace vorsett {

// Turns the bytes of a bitmap file (PNG, JPEG, GIF) that came from outside the program into
// an image; the host's image library does the work. The image's size is read from the
// header first, and an image larger than `largestSide` pixels on either side is refused
// before any pixel is decoded, so a small file cannot make the program allocate a huge
// bitmap. Any thread.
class ImageDataDecoder {
  public:
    static constexpr int largestSide = 1024;

    virtual ~ImageDataDecoder() = default;

    // Nothing when the bytes are no image of a known kind, or it is empty or too large.
    virtual std::shared_ptr<const Image> decode(std::string_view bytes) = 0;
};

}  // namespace vorsett
