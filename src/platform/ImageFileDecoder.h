#pragma once

#include <filesystem>
#include <memory>

#include "platform/Image.h"

namespace vorsett {

// Turns image files (PNG, SVG, XPM) into images; the host's image library
// does the work. Any thread, and never on the main thread's critical path:
// reading and decoding a file takes time.
class ImageFileDecoder {
  public:
    virtual ~ImageFileDecoder() = default;

    // The image in the file at `file`, for showing at `pixels` square
    // pixels: a drawing (SVG) is rendered so that its larger side is
    // `pixels`; a bitmap keeps its own size unless its larger side exceeds
    // `pixels`, when it is scaled down to it. Nothing when the file cannot
    // be read, is not an image of a known kind, or is unreasonably large.
    virtual std::shared_ptr<const Image> decode(const std::filesystem::path& file, int pixels) = 0;
};

}  // namespace vorsett
