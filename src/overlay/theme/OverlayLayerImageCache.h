#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Geometry.h"
#include "platform/Image.h"
#include "platform/LRUCache.h"

namespace vorsett {

// The process-wide cache of bitmaps rendered for layer views: an image at the
// exact pixel size a layer needs, for the view's appearance. A purge starts a
// new generation, so keys made before it never match again.
class OverlayLayerImageCache {
  public:
    static constexpr std::int64_t costLimit = 4'194'304;  // bytes
    static constexpr std::int64_t countLimit = 128;

    struct Key {
        // The identity of the source image (identifiers are never reused).
        std::uint64_t image = 0;
        std::int64_t pixelWidth = 1;
        std::int64_t pixelHeight = 1;
        // The name of the view's effective appearance.
        std::string appearance;
        bool preservesBitmapResolution = false;
        std::int64_t generation = 0;

        friend bool operator==(const Key&, const Key&) = default;
    };

    struct KeyHash {
        std::size_t operator()(const Key& key) const noexcept;
    };

    struct Entry {
        // Held weakly: the budget counts the bitmaps only, and a source kept
        // alive here (a preview of hundreds of kilobytes that its own cache
        // let go) would escape every bound. An entry whose source is gone
        // can never be asked for again, since identities are never reused.
        std::weak_ptr<const Image> source;
        std::shared_ptr<const Image> bitmap;
    };

    static OverlayLayerImageCache& shared();

    OverlayLayerImageCache();

    // A key for the current generation.
    Key key(const Image& image, std::int64_t pixelWidth, std::int64_t pixelHeight,
            std::string appearance, bool preservesBitmapResolution) const;

    // The bitmap to show for `image` under `key`, drawn at `drawSize` points
    // and `scale` pixels per point: the image's own bitmap when the key
    // preserves it or when it is already between 1 and 2 times the needed
    // size; else a cached rendering, or a new one that is then cached.
    std::shared_ptr<const Image> bitmap(const std::shared_ptr<const Image>& image, const Key& key,
                                        Size drawSize, double scale);

    // Empties the cache and starts a new generation.
    void purge();

    std::int64_t generation() const { return generation_.load(); }
    std::size_t entryCount() const { return cache_.keyValuePairs().size(); }
    std::int64_t totalCost() const { return cache_.totalCost(); }

  private:
    LRUCache<Key, Entry, KeyHash> cache_;
    std::atomic<std::int64_t> generation_{0};
};

}  // namespace vorsett
