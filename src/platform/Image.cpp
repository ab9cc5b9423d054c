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
             std::shared_ptr<const PackedRows> packed)
    : id_(nextImageId()),
      pixelWidth_(pixelWidth),
      pixelHeight_(pixelHeight),
      scale_(scale),
      pixels_(noWords()),
      packed_(std::move(packed)) {}

namespace {

constexpr int longestLiteral = 128;
constexpr int longestRun = 129;

void appendPixel(std::vector<std::uint8_t>& bytes, std::uint32_t pixel) {
    bytes.push_back(static_cast<std::uint8_t>(pixel >> 16));
    bytes.push_back(static_cast<std::uint8_t>(pixel >> 8));
    bytes.push_back(static_cast<std::uint8_t>(pixel));
}

std::uint32_t readPixel(const std::uint8_t* rgb) {
    return 0xFF000000u | (std::uint32_t{rgb[0]} << 16) | (std::uint32_t{rgb[1]} << 8) |
           std::uint32_t{rgb[2]};
}

// Appends one row as spans: a pixel repeated at least twice becomes a run,
// everything between runs goes in literal spans.
void packRow(const std::uint32_t* row, int width, std::vector<std::uint8_t>& bytes) {
    int x = 0;
    while (x < width) {
        int repeats = 1;
        while (x + repeats < width && repeats < longestRun && row[x + repeats] == row[x]) {
            ++repeats;
        }
        if (repeats >= 2) {
            bytes.push_back(static_cast<std::uint8_t>(repeats + 126));
            appendPixel(bytes, row[x]);
            x += repeats;
            continue;
        }
        // A literal span ends where a run of two begins.
        int length = 1;
        while (x + length < width && length < longestLiteral &&
               !(x + length + 1 < width && row[x + length] == row[x + length + 1])) {
            ++length;
        }
        bytes.push_back(static_cast<std::uint8_t>(length - 1));
        for (int i = 0; i < length; ++i) {
            appendPixel(bytes, row[x + i]);
        }
        x += length;
    }
}

}  // namespace

std::shared_ptr<const Image> Image::withoutAlphaIfOpaque(std::shared_ptr<const Image> image) {
    if (!image || image->isPackedRgb()) {
        return image;
    }
    const std::vector<std::uint32_t>& words = image->pixels();
    if (words.empty() || !std::all_of(words.begin(), words.end(),
                                      [](std::uint32_t pixel) { return (pixel >> 24) == 0xFF; })) {
        return image;
    }
    PackedRows rows;
    rows.rowStarts.reserve(static_cast<std::size_t>(image->pixelHeight_));
    for (int y = 0; y < image->pixelHeight_; ++y) {
        rows.rowStarts.push_back(static_cast<std::uint32_t>(rows.bytes.size()));
        packRow(words.data() + static_cast<std::size_t>(y) * image->pixelWidth_, image->pixelWidth_,
                rows.bytes);
    }
    // Kept for long, so without the growth room of the appends.
    rows.bytes.shrink_to_fit();
    return std::shared_ptr<const Image>(
        new Image(image->pixelWidth_, image->pixelHeight_, image->scale_,
                  std::make_shared<const PackedRows>(std::move(rows))));
}

void Image::unpackRow(int y, std::uint32_t* out) const {
    if (!packed_ || y < 0 || y >= pixelHeight_) {
        return;
    }
    const std::uint8_t* span =
        packed_->bytes.data() + packed_->rowStarts[static_cast<std::size_t>(y)];
    std::uint32_t* end = out + pixelWidth_;
    while (out < end) {
        const int count = *span++;
        if (count < longestLiteral) {
            for (int i = 0; i <= count; ++i, span += 3) {
                *out++ = readPixel(span);
            }
        } else {
            out = std::fill_n(out, count - 126, readPixel(span));
            span += 3;
        }
    }
}

std::uint32_t Image::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= pixelWidth_ || y >= pixelHeight_) {
        return 0;
    }
    if (packed_) {
        const std::uint8_t* span =
            packed_->bytes.data() + packed_->rowStarts[static_cast<std::size_t>(y)];
        for (int left = x;;) {
            const int count = *span++;
            const int length = count < longestLiteral ? count + 1 : count - 126;
            if (left < length) {
                return readPixel(count < longestLiteral ? span + 3 * left : span);
            }
            left -= length;
            span += count < longestLiteral ? 3 * length : 3;
        }
    }
    const std::size_t index = static_cast<std::size_t>(y) * static_cast<std::size_t>(pixelWidth_) +
                              static_cast<std::size_t>(x);
    return (*pixels_)[index];
}

std::int64_t Image::byteCount() const {
    if (packed_) {
        return static_cast<std::int64_t>(packed_->bytes.size() +
                                         packed_->rowStarts.size() * sizeof(std::uint32_t));
    }
    return std::int64_t{pixelWidth_} * pixelHeight_ * 4;
}

}  // namespace vorsett
