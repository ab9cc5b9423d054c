#pragma once

#include <cstddef>

#include "platform/ImageFileDecoder.h"

namespace vorsett {

// Decodes PNG and XPM files with Qt's image readers and renders SVG files
// with QtSvg. Safe on any thread.
class QtImageFileDecoder final : public ImageFileDecoder {
  public:
    // Icons are small: larger files are not read.
    static constexpr std::size_t largestFile = 8 * 1024 * 1024;
    // Bitmaps that claim a larger side than this are not decoded.
    static constexpr int largestSide = 4096;

    std::shared_ptr<const Image> decode(const std::filesystem::path& file, int pixels) override;
};

}  // namespace vorsett
