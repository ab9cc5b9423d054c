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
//
// An opaque image can also be kept without its alpha channel, three bytes a
// pixel (R, G, B), a quarter less memory: window pictures kept for previews
// are opaque and many. Such an image holds no words (`pixels()` is empty);
// `pixel` reads both kinds alike, and `packedRgb()` gives the bytes.
class Image {
  public:
    // `pixels` must hold width x height words; missing pixels are transparent.
    Image(int pixelWidth, int pixelHeight, std::vector<std::uint32_t> pixels, double scale = 1);

    // The same picture under a new identifier, without its alpha channel when
    // every pixel is opaque; otherwise `image` itself.
    static std::shared_ptr<const Image> withoutAlphaIfOpaque(std::shared_ptr<const Image> image);

    std::uint64_t id() const { return id_; }
    int pixelWidth() const { return pixelWidth_; }
    int pixelHeight() const { return pixelHeight_; }
    // Pixels per point.
    double scale() const { return scale_; }
    // The size in points.
    Size size() const { return Size{pixelWidth_ / scale_, pixelHeight_ / scale_}; }
    // Whether the pixels are kept without an alpha channel.
    bool isPackedRgb() const { return packed_ != nullptr; }
    // The words of an image with an alpha channel; empty for a packed one.
    const std::vector<std::uint32_t>& pixels() const { return *pixels_; }
    // The R, G, B bytes of a packed image, rows without padding; empty for an
    // image with an alpha channel.
    const std::vector<std::uint8_t>& packedRgb() const;
    // The pixel at (x, y) as 0xAARRGGBB; transparent outside the image.
    std::uint32_t pixel(int x, int y) const;
    // The bytes the pixels take.
    std::int64_t byteCount() const;

  private:
    Image(int pixelWidth, int pixelHeight, double scale,
          std::shared_ptr<const std::vector<std::uint8_t>> packed);

    std::uint64_t id_;
    int pixelWidth_;
    int pixelHeight_;
    double scale_;
    std::shared_ptr<const std::vector<std::uint32_t>> pixels_;
    std::shared_ptr<const std::vector<std::uint8_t>> packed_;
};

}  // namespace vorsett
