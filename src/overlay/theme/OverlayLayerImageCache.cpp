#include "overlay/theme/OverlayLayerImageCache.h"

#include <functional>

#include "overlay/theme/OverlayColorKey.h"
#include "overlay/theme/OverlayImageRaster.h"
#include "platform/Hashing.h"
#include "platform/ImageScaling.h"

namespace vorsett {

std::size_t OverlayLayerImageCache::KeyHash::operator()(const Key& key) const noexcept {
    std::size_t seed = 0;
    combineHash(seed, std::hash<std::uint64_t>{}(key.image));
    combineHash(seed, std::hash<std::int64_t>{}(key.pixelWidth));
    combineHash(seed, std::hash<std::int64_t>{}(key.pixelHeight));
    combineHash(seed, std::hash<std::string>{}(key.appearance));
    combineHash(seed, key.preservesBitmapResolution);
    combineHash(seed, std::hash<std::int64_t>{}(key.generation));
    return seed;
}

OverlayLayerImageCache& OverlayLayerImageCache::shared() {
    static OverlayLayerImageCache cache;
    return cache;
}

OverlayLayerImageCache::OverlayLayerImageCache() : cache_(costLimit, countLimit) {}

OverlayLayerImageCache::Key OverlayLayerImageCache::key(const Image& image, std::int64_t pixelWidth,
                                                        std::int64_t pixelHeight,
                                                        std::string appearance,
                                                        bool preservesBitmapResolution) const {
    return Key{image.id(),
               pixelWidth,
               pixelHeight,
               std::move(appearance),
               preservesBitmapResolution,
               generation_.load()};
}

std::shared_ptr<const Image> OverlayLayerImageCache::bitmap(
    const std::shared_ptr<const Image>& image, const Key& key, Size /*drawSize*/, double scale) {
    if (!image) {
        return nullptr;
    }
    if (key.preservesBitmapResolution) {
        return image;
    }
    // An image carries one bitmap; it serves as it is when it is close enough
    // to the needed size that the layer's own scaling keeps it sharp.
    const OverlayImageRaster::PixelSize own{image->pixelWidth(), image->pixelHeight()};
    if (OverlayImageRaster::suitableBitmap({own}, {key.pixelWidth, key.pixelHeight})) {
        return image;
    }
    if (auto entry = cache_.value(key); entry && entry->source.lock() == image) {
        return entry->bitmap;
    }
    // The image fills the whole bitmap, so the pixel size alone decides.
    std::shared_ptr<const Image> rendered = scaledImage(*image, static_cast<int>(key.pixelWidth),
                                                        static_cast<int>(key.pixelHeight), scale);
    if (!rendered) {
        return nullptr;
    }
    const std::int64_t cost = std::int64_t{rendered->pixelWidth()} * 4 * rendered->pixelHeight();
    cache_.setValue(Entry{image, rendered}, key, cost);
    return rendered;
}

void OverlayLayerImageCache::purge() {
    cache_.removeAllValues();
    generation_.fetch_add(1);
}

}  // namespace vorsett
