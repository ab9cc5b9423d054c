#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "platform/Image.h"

namespace vorsett {

// Turns the bytes of a bitmap file (PNG, JPEG, GIF) that came from outside the program into
// an image; the host's image library does the work, with the reader its first bytes name and
// no other. The image's size is read from the header first, and an image larger than
// `largestSide` pixels on either side, or one whose bitmap would take more than
// `bitmapBytesPerKilobyte` for each started kilobyte of the file, is refused before any pixel
// is decoded: what a file costs grows with the file, so a few bytes cannot make the program
// allocate a large bitmap. Any thread.
class ImageDataDecoder {
  public:
    static constexpr int largestSide = 1024;
    // Enough for an icon of 512 by 512 pixels from any file; the largest side takes a file of
    // over three kilobytes, as a picture of that size is.
    static constexpr std::size_t bitmapBytesPerKilobyte = 1024 * 1024;

    virtual ~ImageDataDecoder() = default;

    // Nothing when the bytes are no image of a known kind, or it is empty or too large.
    virtual std::shared_ptr<const Image> decode(std::string_view bytes) = 0;
};

}  // namespace vorsett
