#include "overlay/views/ui/SoftShadow.h"

#include <QPaintDevice>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <vector>

#include "overlay/theme/ClearWhenFullCache.h"
#include "overlay/theme/OverlayColorKey.h"
#include "platform/Hashing.h"
#include "platform/qt/QtConversions.h"

namespace vorsett {

namespace {

// Larger shadows than this (in pixels per side) are not drawn: no view of
// the overlay comes near it, and the image would be a waste of memory.
constexpr int largestShadowSide = 16384;

struct CornerKey {
    double cornerRadius = 0;
    double blurRadius = 0;

    friend bool operator==(const CornerKey&, const CornerKey&) = default;
};

struct CornerKeyHash {
    std::size_t operator()(const CornerKey& key) const noexcept {
        std::size_t seed = 0;
        combineHash(seed, hashComponent(key.cornerRadius));
        combineHash(seed, hashComponent(key.blurRadius));
        return seed;
    }
};

struct ShadowKey {
    int width = 0;
    int height = 0;
    CornerKey corner;
    OverlayColorKey color;

    friend bool operator==(const ShadowKey&, const ShadowKey&) = default;
};

struct ShadowKeyHash {
    std::size_t operator()(const ShadowKey& key) const noexcept {
        std::size_t seed = CornerKeyHash{}(key.corner);
        combineHash(seed, std::hash<int>{}(key.width));
        combineHash(seed, std::hash<int>{}(key.height));
        combineHash(seed, std::hash<OverlayColorKey>{}(key.color));
        return seed;
    }
};

// A blurred coverage mask: one byte per pixel, row by row.
struct Mask {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> alpha;

    std::uint8_t at(int x, int y) const {
        return alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                     static_cast<std::size_t>(x)];
    }
};

// The smallest side of a rectangle whose shadow has a middle row and column
// that no corner reaches: there the shadow is that of a straight edge.
int cornerPrototypeSide(double cornerRadius, double blurRadius) {
    return 2 * (SoftShadow::reach(blurRadius) + static_cast<int>(std::ceil(cornerRadius))) + 2;
}

// One pass of the separable blur along rows (`horizontal`) or columns.
std::vector<float> blurPass(const std::vector<float>& source, int width, int height,
                            const std::vector<float>& kernel, bool horizontal) {
    const int half = static_cast<int>(kernel.size() / 2);
    std::vector<float> result(source.size(), 0.0f);
    const int length = horizontal ? width : height;
    const int lines = horizontal ? height : width;
    for (int line = 0; line < lines; ++line) {
        for (int i = 0; i < length; ++i) {
            float sum = 0;
            const int first = std::max(0, i - half);
            const int last = std::min(length - 1, i + half);
            for (int j = first; j <= last; ++j) {
                const std::size_t index = horizontal ? static_cast<std::size_t>(line) * width + j
                                                     : static_cast<std::size_t>(j) * width + line;
                sum += source[index] * kernel[static_cast<std::size_t>(j - i + half)];
            }
            const std::size_t out = horizontal ? static_cast<std::size_t>(line) * width + i
                                               : static_cast<std::size_t>(i) * width + line;
            result[out] = sum;
        }
    }
    return result;
}

// The blurred coverage of a `width` x `height` rounded rectangle, with a
// margin of the blur's reach on every side.
Mask blurredMask(int width, int height, double cornerRadius, double blurRadius) {
    const int reach = SoftShadow::reach(blurRadius);
    Mask mask;
    mask.width = width + 2 * reach;
    mask.height = height + 2 * reach;

    QImage shape(mask.width, mask.height, QImage::Format_Alpha8);
    shape.fill(0);
    {
        QPainter painter(&shape);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        const double radius = std::min({cornerRadius, width / 2.0, height / 2.0});
        path.addRoundedRect(QRectF(reach, reach, width, height), radius, radius);
        painter.fillPath(path, Qt::black);
    }
    std::vector<float> coverage(static_cast<std::size_t>(mask.width) * mask.height);
    for (int y = 0; y < mask.height; ++y) {
        const uchar* line = shape.constScanLine(y);
        for (int x = 0; x < mask.width; ++x) {
            coverage[static_cast<std::size_t>(y) * mask.width + x] = line[x] / 255.0f;
        }
    }

    // The kernel stops at two standard deviations, the blur radius; what lies
    // beyond is below one step of an 8-bit alpha.
    const double sigma = blurRadius / 2;
    std::vector<float> kernel(static_cast<std::size_t>(2 * reach + 1));
    float total = 0;
    for (int k = -reach; k <= reach; ++k) {
        const float weight = static_cast<float>(std::exp(-(k * k) / (2 * sigma * sigma)));
        kernel[static_cast<std::size_t>(k + reach)] = weight;
        total += weight;
    }
    for (float& weight : kernel) {
        weight /= total;
    }
    coverage = blurPass(coverage, mask.width, mask.height, kernel, true);
    coverage = blurPass(coverage, mask.width, mask.height, kernel, false);

    mask.alpha.resize(coverage.size());
    std::transform(coverage.begin(), coverage.end(), mask.alpha.begin(), [](float value) {
        return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255));
    });
    return mask;
}

ClearWhenFullCache<CornerKey, std::shared_ptr<const Mask>, CornerKeyHash>& cornerCache() {
    // One entry per corner radius and blur in use: a handful.
    static ClearWhenFullCache<CornerKey, std::shared_ptr<const Mask>, CornerKeyHash> cache(16);
    return cache;
}

ClearWhenFullCache<ShadowKey, QImage, ShadowKeyHash>& shadowCache() {
    static ClearWhenFullCache<ShadowKey, QImage, ShadowKeyHash> cache(SoftShadow::capacity);
    return cache;
}

// Maps a pixel of the assembled shadow (of `length` pixels along one axis)
// to the prototype's pixel (of `prototypeLength`): the two ends as they
// are, everything between them to the prototype's middle. Of equal lengths
// every pixel maps to itself.
int prototypeIndex(int index, int length, int prototypeLength) {
    const int middle = prototypeLength / 2;
    if (index < middle) {
        return index;
    }
    const int tail = length - (prototypeLength - middle);
    return index >= tail ? index - tail + middle : middle;
}

// The shadow image of `width` x `height` pixels in `color`, from `mask` of
// the same size or, when it is smaller, from `mask` as a corner prototype.
QImage tinted(const Mask& mask, int width, int height, const Color& color) {
    const QColor tint = toQColor(color);
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const int sourceY = prototypeIndex(y, height, mask.height);
        for (int x = 0; x < width; ++x) {
            const std::uint8_t coverage = mask.at(prototypeIndex(x, width, mask.width), sourceY);
            const int alpha = static_cast<int>(std::lround(tint.alphaF() * coverage));
            line[x] = qPremultiply(qRgba(tint.red(), tint.green(), tint.blue(), alpha));
        }
    }
    return image;
}

}  // namespace

int SoftShadow::reach(double blurRadius) {
    return static_cast<int>(std::ceil(blurRadius));
}

QImage SoftShadow::image(QSize pixelSize, double cornerRadius, double blurRadius,
                         const Color& color) {
    if (pixelSize.width() <= 0 || pixelSize.height() <= 0 ||
        pixelSize.width() > largestShadowSide || pixelSize.height() > largestShadowSide ||
        !(blurRadius > 0) || !std::isfinite(blurRadius) || !(color.alpha > 0) ||
        !std::isfinite(cornerRadius)) {
        return QImage();
    }
    cornerRadius = std::clamp(cornerRadius, 0.0, static_cast<double>(largestShadowSide));
    const CornerKey corner{cornerRadius, blurRadius};
    const ShadowKey key{pixelSize.width(), pixelSize.height(), corner, OverlayColorKey(color)};
    return shadowCache()
        .value(key,
               [&]() -> std::optional<QImage> {
                   const int margin = 2 * reach(blurRadius);
                   const int side = cornerPrototypeSide(cornerRadius, blurRadius);
                   if (pixelSize.width() < side || pixelSize.height() < side) {
                       // Too small for the corners to stay apart: blurred whole.
                       const Mask mask = blurredMask(pixelSize.width(), pixelSize.height(),
                                                     cornerRadius, blurRadius);
                       return tinted(mask, mask.width, mask.height, color);
                   }
                   const std::shared_ptr<const Mask> prototype = *cornerCache().value(corner, [&] {
                       return std::optional(std::make_shared<const Mask>(
                           blurredMask(side, side, cornerRadius, blurRadius)));
                   });
                   return tinted(*prototype, pixelSize.width() + margin,
                                 pixelSize.height() + margin, color);
               })
        .value_or(QImage());
}

void SoftShadow::purge() {
    shadowCache().clear();
    cornerCache().clear();
}

std::size_t SoftShadow::entryCount() {
    return shadowCache().size();
}

void paintSoftShadow(QPainter& painter, const Rect& rect, double cornerRadius, const Color& color,
                     double radius, Size offset) {
    if (!(radius > 0) || !(color.alpha > 0) || painter.device() == nullptr) {
        return;
    }
    const double scale = painter.device()->devicePixelRatioF();
    const QSize pixels(static_cast<int>(std::lround(rect.width() * scale)),
                       static_cast<int>(std::lround(rect.height() * scale)));
    const QImage shadow = SoftShadow::image(pixels, cornerRadius * scale, radius * scale, color);
    if (shadow.isNull()) {
        return;
    }
    // Drawn through a target rectangle rather than by marking the shared
    // image with the scale, which would copy it on every paint.
    const double margin = SoftShadow::reach(radius * scale) / scale;
    const QRectF target(rect.minX() + offset.width - margin, rect.minY() + offset.height - margin,
                        shadow.width() / scale, shadow.height() / scale);
    painter.drawImage(target, shadow, QRectF(shadow.rect()));
}

}  // namespace vorsett
