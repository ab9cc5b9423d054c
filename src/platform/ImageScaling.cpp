#include "platform/ImageScaling.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vorsett {

namespace {

struct Tap {
    int index;
    double weight;
};

// For each destination pixel, the source pixels it covers and the share of
// each, for a source of `source` pixels mapped onto `destination` pixels.
std::vector<std::vector<Tap>> coverage(int source, int destination) {
    std::vector<std::vector<Tap>> taps(static_cast<std::size_t>(destination));
    const double step = static_cast<double>(source) / destination;
    for (int d = 0; d < destination; ++d) {
        const double start = d * step;
        const double end = std::min((d + 1) * step, static_cast<double>(source));
        for (int s = static_cast<int>(std::floor(start)); s < source && s < end; ++s) {
            const double overlap = std::min(end, s + 1.0) - std::max(start, static_cast<double>(s));
            if (overlap > 0) {
                taps[static_cast<std::size_t>(d)].push_back({s, overlap / (end - start)});
            }
        }
    }
    return taps;
}

}  // namespace

std::shared_ptr<const Image> scaledImage(const Image& image, int pixelWidth, int pixelHeight,
                                         double scale) {
    if (image.pixelWidth() <= 0 || image.pixelHeight() <= 0) {
        return nullptr;
    }
    pixelWidth = std::max(pixelWidth, 1);
    pixelHeight = std::max(pixelHeight, 1);
    const auto columns = coverage(image.pixelWidth(), pixelWidth);
    const auto rows = coverage(image.pixelHeight(), pixelHeight);

    // A packed image is read row by row, once, not pixel after pixel.
    std::vector<std::uint32_t> unpacked;
    if (image.isPackedRgb()) {
        unpacked.resize(static_cast<std::size_t>(image.pixelWidth()) * image.pixelHeight());
        for (int y = 0; y < image.pixelHeight(); ++y) {
            image.unpackRow(y, unpacked.data() + static_cast<std::size_t>(y) * image.pixelWidth());
        }
    }
    const std::vector<std::uint32_t>& source = image.isPackedRgb() ? unpacked : image.pixels();

    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(pixelWidth) * pixelHeight);
    for (int y = 0; y < pixelHeight; ++y) {
        for (int x = 0; x < pixelWidth; ++x) {
            double channels[4] = {0, 0, 0, 0};
            for (const Tap& row : rows[static_cast<std::size_t>(y)]) {
                for (const Tap& column : columns[static_cast<std::size_t>(x)]) {
                    const std::uint32_t p =
                        source[static_cast<std::size_t>(row.index) * image.pixelWidth() +
                               static_cast<std::size_t>(column.index)];
                    const double w = row.weight * column.weight;
                    for (int c = 0; c < 4; ++c) {
                        channels[c] += w * static_cast<double>((p >> (8 * c)) & 0xffu);
                    }
                }
            }
            std::uint32_t result = 0;
            for (int c = 0; c < 4; ++c) {
                const auto value =
                    static_cast<std::uint32_t>(std::clamp(std::lround(channels[c]), 0L, 255L));
                result |= value << (8 * c);
            }
            pixels[static_cast<std::size_t>(y) * pixelWidth + x] = result;
        }
    }
    return std::make_shared<const Image>(pixelWidth, pixelHeight, std::move(pixels), scale);
}

}  // namespace vorsett
