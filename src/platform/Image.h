#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Geometry.h"

namespace vorsett {

// A bitmap image: sRGB, 8 bits per component, premultiplied alpha, one 32-bit
// word per pixel holding 0xAARRGGBB (so little-endian memory reads B, G, R,
// A), rows top to bottom without padding. Images are immutable and shared;
// copies of an image share its pixels. Every image made gets a new identifier,
// never reused in the process, so caches can key by it.
class Image {
  public:
    // `pixels` must hold width x height words; missing pixels are transparent.
    Image(int pixelWidth, int pixelHeight, std::vector<std::uint32_t> pixels, double scale = 1);

    std::uint64_t id() const { return id_; }
    int pixelWidth() const { return pixelWidth_; }
    int pixelHeight() const { return pixelHeight_; }
    // Pixels per point.
    double scale() const { return scale_; }
    // The size in points.
    Size size() const { return Size{pixelWidth_ / scale_, pixelHeight_ / scale_}; }
    const std::vector<std::uint32_t>& pixels() const { return *pixels_; }
    // The pixel at (x, y); transparent outside the image.
    std::uint32_t pixel(int x, int y) const;

  private:
    std::uint64_t id_;
    int pixelWidth_;
    int pixelHeight_;
    double scale_;
    std::shared_ptr<const std::vector<std::uint32_t>> pixels_;
};

}  // namespace vorsett
