#include "platform/Image.h"

#include <algorithm>
#include <atomic>

namespace vorsett {

namespace {

std::uint64_t nextImageId() {
    static std::atomic<std::uint64_t> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

const std::shared_ptr<const std::vector<std::uint32_t>>& noWords() {
    static const auto empty = std::make_shared<const std::vector<std::uint32_t>>();
    return empty;
}

}  // namespace

Image::Image(int pixelWidth, int pixelHeight, std::vector<std::uint32_t> pixels, double scale)
    : id_(nextImageId()),
      pixelWidth_(std::max(pixelWidth, 0)),
      pixelHeight_(std::max(pixelHeight, 0)),
      scale_(scale > 0 ? scale : 1) {
    pixels.resize(static_cast<std::size_t>(pixelWidth_) * static_cast<std::size_t>(pixelHeight_),
                  0);
    pixels_ = std::make_shared<const std::vector<std::uint32_t>>(std::move(pixels));
}

Image::Image(int pixelWidth, int pixelHeight, double scale,
             std::shared_ptr<const std::vector<std::uint8_t>> packed)
    : id_(nextImageId()),
      pixelWidth_(pixelWidth),
      pixelHeight_(pixelHeight),
      scale_(scale),
      pixels_(noWords()),
      packed_(std::move(packed)) {}

std::shared_ptr<const Image> Image::withoutAlphaIfOpaque(std::shared_ptr<const Image> image) {
    if (!image || image->isPackedRgb()) {
        return image;
    }
    const std::vector<std::uint32_t>& words = image->pixels();
    if (words.empty() || !std::all_of(words.begin(), words.end(),
                                      [](std::uint32_t pixel) { return (pixel >> 24) == 0xFF; })) {
        return image;
    }
    std::vector<std::uint8_t> bytes(words.size() * 3);
    std::uint8_t* out = bytes.data();
    for (std::uint32_t pixel : words) {
        *out++ = static_cast<std::uint8_t>(pixel >> 16);
        *out++ = static_cast<std::uint8_t>(pixel >> 8);
        *out++ = static_cast<std::uint8_t>(pixel);
    }
    return std::shared_ptr<const Image>(
        new Image(image->pixelWidth_, image->pixelHeight_, image->scale_,
                  std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes))));
}

const std::vector<std::uint8_t>& Image::packedRgb() const {
    static const std::vector<std::uint8_t> none;
    return packed_ ? *packed_ : none;
}

std::uint32_t Image::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= pixelWidth_ || y >= pixelHeight_) {
        return 0;
    }
    const std::size_t index = static_cast<std::size_t>(y) * static_cast<std::size_t>(pixelWidth_) +
                              static_cast<std::size_t>(x);
    if (packed_) {
        const std::uint8_t* rgb = packed_->data() + index * 3;
        return 0xFF000000u | (std::uint32_t{rgb[0]} << 16) | (std::uint32_t{rgb[1]} << 8) |
               std::uint32_t{rgb[2]};
    }
    return (*pixels_)[index];
}

std::int64_t Image::byteCount() const {
    const std::int64_t count = std::int64_t{pixelWidth_} * pixelHeight_;
    return packed_ ? count * 3 : count * 4;
}

}  // namespace vorsett
