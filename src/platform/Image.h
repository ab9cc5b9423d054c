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
// An opaque image can also be kept packed: without its alpha channel, and
// with each row's repeated pixels stored once, as runs. Window pictures kept
// for previews are opaque and many, and mostly flat areas of one colour, so
// they take a fraction of their words this way. Such an image holds no words
// (`pixels()` is empty); `pixel` reads both kinds alike, and `unpackRow` gives
// a row as words, for drawing.
class Image {
  public:
    // `pixels` must hold width x height words; missing pixels are transparent.
    Image(int pixelWidth, int pixelHeight, std::vector<std::uint32_t> pixels, double scale = 1);

    // The same picture under a new identifier, packed when every pixel is
    // opaque; otherwise `image` itself.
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
    // Writes row `y` of a packed image as `pixelWidth()` words, 0xFFRRGGBB,
    // to `out`; nothing for an image with an alpha channel or a row outside.
    void unpackRow(int y, std::uint32_t* out) const;
    // The pixel at (x, y) as 0xAARRGGBB; transparent outside the image. In a
    // packed image this walks the row from its start: read whole rows with
    // `unpackRow` instead of pixel after pixel.
    std::uint32_t pixel(int x, int y) const;
    // The bytes the pixels take (for a packed image, its runs and the index
    // of its rows).
    std::int64_t byteCount() const;

  private:
    struct PackedRows {
        // Each row is a series of spans, each led by a count byte c: below
        // 128, c + 1 different pixels follow, three bytes each (R, G, B);
        // from 128, one pixel follows that repeats c - 126 times.
        std::vector<std::uint8_t> bytes;
        // Where each row's spans start in `bytes`.
        std::vector<std::uint32_t> rowStarts;
    };

    Image(int pixelWidth, int pixelHeight, double scale, std::shared_ptr<const PackedRows> packed);

    std::uint64_t id_;
    int pixelWidth_;
    int pixelHeight_;
    double scale_;
    std::shared_ptr<const std::vector<std::uint32_t>> pixels_;
    std::shared_ptr<const PackedRows> packed_;
};

}  // namespace vorsett
