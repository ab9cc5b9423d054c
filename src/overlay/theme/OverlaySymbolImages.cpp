#include "overlay/theme/OverlaySymbolImages.h"

#include <functional>
#include <mutex>
#include <unordered_map>

#include "overlay/theme/OverlayColorKey.h"
#include "platform/Installed.h"
#include "platform/SymbolImageSource.h"

namespace vorsett {

namespace {

// Symbols are always drawn in one colour.
constexpr const char* monochrome = "monochrome";

struct Key {
    std::string name;
    OverlayColorKey color;
    std::optional<double> pointSize;
    double weight = 0;
    std::string renderingMode;

    friend bool operator==(const Key&, const Key&) = default;
};

struct KeyHash {
    std::size_t operator()(const Key& key) const noexcept {
        std::size_t seed = 0;
        hashCombine(seed, std::hash<std::string>{}(key.name));
        hashCombine(seed, std::hash<OverlayColorKey>{}(key.color));
        hashCombine(seed, key.pointSize.has_value());
        if (key.pointSize) {
            hashCombine(seed, hashComponent(*key.pointSize));
        }
        hashCombine(seed, hashComponent(key.weight));
        hashCombine(seed, std::hash<std::string>{}(key.renderingMode));
        return seed;
    }
};

struct Cache {
    std::mutex lock;
    std::unordered_map<Key, std::shared_ptr<const Image>, KeyHash> images;
};

Cache& sharedCache() {
    static Cache cache;
    return cache;
}

}  // namespace

std::shared_ptr<const Image> OverlaySymbolImages::image(const std::string& name, const Color& color,
                                                        std::optional<double> pointSize,
                                                        double weight) {
    Key key{name, OverlayColorKey(color), pointSize, weight, monochrome};
    Cache& cache = sharedCache();
    std::lock_guard guard(cache.lock);
    if (auto it = cache.images.find(key); it != cache.images.end()) {
        return it->second;
    }
    std::shared_ptr<const Image> made =
        Installed<SymbolImageSource>::get().symbolImage(name, color, pointSize, weight);
    if (!made) {
        return nullptr;
    }
    // Entries are never evicted one by one: a full cache starts over.
    if (cache.images.size() >= capacity) {
        cache.images.clear();
    }
    cache.images.emplace(std::move(key), made);
    return made;
}

void OverlaySymbolImages::purge() {
    Cache& cache = sharedCache();
    std::lock_guard guard(cache.lock);
    cache.images.clear();
}

std::size_t OverlaySymbolImages::entryCount() {
    Cache& cache = sharedCache();
    std::lock_guard guard(cache.lock);
    return cache.images.size();
}

}  // namespace vorsett
