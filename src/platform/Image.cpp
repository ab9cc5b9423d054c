#include "platform/Image.h"

#include <algorithm>
#include <atomic>

namespace vorsett {

namespace {

std::uint64_t nextImageId() {
    static std::atomic<std::uint64_t> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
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

std::uint32_t Image::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= pixelWidth_ || y >= pixelHeight_) {
        return 0;
    }
    return (*pixels_)[static_cast<std::size_t>(y) * static_cast<std::size_t>(pixelWidth_) +
                      static_cast<std::size_t>(x)];
}

}  // namespace vorsett
