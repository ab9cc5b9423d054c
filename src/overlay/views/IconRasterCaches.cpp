#include "overlay/views/IconRasterCaches.h"

#include <cmath>
#include <functional>
#include <limits>

#include "overlay/theme/ColorArithmetic.h"
#include "platform/Hashing.h"
#include "platform/ImageScaler.h"
#include "platform/ImageScaling.h"
#include "platform/Installed.h"

namespace vorsett {

IconAverage averageIconColor(const Image& icon) {
    if (icon.pixelWidth() <= 0 || icon.pixelHeight() <= 0) {
        return {};
    }
    std::shared_ptr<const Image> small = scaledImage(icon, 8, 8, 1);
    if (!small) {
        return {};
    }
    // The pixels are premultiplied, so the sums of the colour bytes divided
    // by the sum of the alpha bytes are the coverage-weighted means.
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 0;
    for (std::uint32_t pixel : small->pixels()) {
        alpha += static_cast<double>((pixel >> 24) & 0xFF);
        red += static_cast<double>((pixel >> 16) & 0xFF);
        green += static_cast<double>((pixel >> 8) & 0xFF);
        blue += static_cast<double>(pixel & 0xFF);
    }
    if (!(alpha > 0)) {
        return {true, std::nullopt};
    }
    return {true, Color{red / alpha, green / alpha, blue / alpha, 1}};
}

Color displayedGhostColor(const Color& base, bool emphasized, bool increaseContrast, bool isDark) {
    if (emphasized && increaseContrast) {
        return Color::white(0.45);
    }
    Color color = base;
    if (isDark && relativeLuminance(color) < 0.08) {
        color = Color::rgb8(128, 152, 181);
    }
    return color.withAlpha(increaseContrast ? 0.8 : 0.55);
}

Color GhostColorCache::color(const Image& icon, const Color& fallback) {
    if (std::optional<Color> cached = cache_.value(icon.id())) {
        return *cached;
    }
    const IconAverage average = averageIconColor(icon);
    if (!average.hasPixels) {
        return fallback;
    }
    const Color color = average.color.value_or(fallback);
    cache_.setValue(color, icon.id(), 1);
    return color;
}

bool GhostColorCache::contains(std::uint64_t imageIdentifier) const {
    for (const auto& [key, value] : cache_.keyValuePairs()) {
        if (key == imageIdentifier) {
            return true;
        }
    }
    return false;
}

std::size_t LargeIconRasterCache::KeyHash::operator()(const Key& key) const noexcept {
    std::size_t seed = std::hash<std::uint64_t>{}(key.icon);
    combineHash(seed, std::hash<std::int64_t>{}(key.pixelSide));
    combineHash(seed, std::hash<std::string>{}(key.appearance));
    return seed;
}

std::int64_t LargeIconRasterCache::pixelSide(double pointSide, double scale) {
    const double pixels = std::round(pointSide * scale);
    // A side that is not a number or too large for an integer makes no raster.
    if (!std::isfinite(pixels) || pixels < 0 || pixels > 65536) {
        return 0;
    }
    return static_cast<std::int64_t>(pixels);
}

std::shared_ptr<const Image> LargeIconRasterCache::image(const std::shared_ptr<const Image>& icon,
                                                         double pointSide, double scale,
                                                         const std::string& appearance) {
    if (!icon) {
        return nullptr;
    }
    const std::int64_t side = pixelSide(pointSide, scale);
    const Key key{icon->id(), side, appearance};
    if (auto cached = cache_.value(key)) {
        return *cached;
    }
    if (side < 1 || icon->pixelWidth() <= 0 || icon->pixelHeight() <= 0) {
        return nullptr;
    }
    const int pixels = static_cast<int>(side);
    const double rasterScale = static_cast<double>(side) / pointSide;
    // The host's scaler filters better; the core's own is the fallback.
    std::shared_ptr<const Image> raster =
        Installed<ImageScaler>::isInstalled()
            ? Installed<ImageScaler>::get().scaled(*icon, pixels, pixels, rasterScale)
            : scaledImage(*icon, pixels, pixels, rasterScale);
    if (!raster) {
        return nullptr;
    }
    cache_.setValue(raster, key, side * side * 4);
    return raster;
}

bool LargeIconRasterCache::contains(const Key& key) const {
    for (const auto& [stored, value] : cache_.keyValuePairs()) {
        if (stored == key) {
            return true;
        }
    }
    return false;
}

}  // namespace vorsett
