#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/Color.h"
#include "platform/Image.h"
#include "platform/LRUCache.h"

namespace vorsett {

// The average colour of an icon, weighted by how much of each pixel the
// icon covers, so that transparent margins do not darken it. The icon is
// first reduced to 8 x 8 pixels. Nothing for a fully transparent icon.
struct IconAverage {
    // False for an image without pixels: nothing could be read.
    bool hasPixels = false;
    std::optional<Color> color;
};
IconAverage averageIconColor(const Image& icon);

// The ghost card's colour as shown: white for an emphasized card under
// increased contrast; a fixed blue-grey for an almost black icon in the dark
// appearance (it would vanish on the dark sheet); otherwise the colour,
// always with the ghost's translucency.
Color displayedGhostColor(const Color& base, bool emphasized, bool increaseContrast, bool isDark);

// Ghost colours by icon image. Image identifiers are never reused, so an
// entry always belongs to the very image it was made from.
class GhostColorCache {
  public:
    static constexpr std::int64_t costLimit = 64;
    static constexpr std::int64_t countLimit = 64;

    GhostColorCache() : cache_(costLimit, countLimit) {}

    // The icon's colour, else `fallback`. A fully transparent icon keeps its
    // fallback cached; an image without pixels is not cached, so it is read
    // again next time.
    Color color(const Image& icon, const Color& fallback);
    bool contains(std::uint64_t imageIdentifier) const;
    std::size_t entryCount() const { return cache_.keyValuePairs().size(); }

  private:
    LRUCache<std::uint64_t, Color> cache_;
};

// Application icons rendered once at the exact pixel size of the large icon
// that stands in the preview column when a target has no preview, per
// appearance.
class LargeIconRasterCache {
  public:
    static constexpr std::int64_t costLimit = 4'194'304;  // bytes
    static constexpr std::int64_t countLimit = 16;
    // Application icons are shown enlarged by this factor about the centre
    // of their frame to hide the margin drawn around them.
    static constexpr double iconEnlargement = 1024.0 / 824.0;

    struct Key {
        std::uint64_t icon = 0;
        std::int64_t pixelSide = 0;
        std::string appearance;

        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const noexcept;
    };

    LargeIconRasterCache() : cache_(costLimit, countLimit) {}
    // A cache of other limits, for icons drawn at other sizes.
    LargeIconRasterCache(std::int64_t maximumCost, std::int64_t maximumCount)
        : cache_(maximumCost, maximumCount) {}

    // The side in pixels of a raster `pointSide` points wide at `scale`,
    // rounded half away from zero.
    static std::int64_t pixelSide(double pointSide, double scale);

    // The raster of `icon` for a square of `pointSide` points at `scale`
    // pixels per point under `appearance`; nothing when it cannot be made
    // (below one pixel, no pixels). Only made rasters are cached.
    std::shared_ptr<const Image> image(const std::shared_ptr<const Image>& icon, double pointSide,
                                       double scale, const std::string& appearance);

    std::size_t entryCount() const { return cache_.keyValuePairs().size(); }
    bool contains(const Key& key) const;

  private:
    LRUCache<Key, std::shared_ptr<const Image>, KeyHash> cache_;
};

}  // namespace vorsett
