#include "overlay/theme/OverlaySymbolImages.h"

#include <functional>

#include "overlay/theme/ClearWhenFullCache.h"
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
        combineHash(seed, std::hash<std::string>{}(key.name));
        combineHash(seed, std::hash<OverlayColorKey>{}(key.color));
        combineHash(seed, key.pointSize.has_value());
        if (key.pointSize) {
            combineHash(seed, hashComponent(*key.pointSize));
        }
        combineHash(seed, hashComponent(key.weight));
        combineHash(seed, std::hash<std::string>{}(key.renderingMode));
        return seed;
    }
};

using Cache = ClearWhenFullCache<Key, std::shared_ptr<const Image>, KeyHash>;

Cache& sharedCache() {
    static Cache cache(OverlaySymbolImages::capacity);
    return cache;
}

}  // namespace

std::shared_ptr<const Image> OverlaySymbolImages::image(const std::string& name, const Color& color,
                                                        std::optional<double> pointSize,
                                                        double weight) {
    Key key{name, OverlayColorKey(color), pointSize, weight, monochrome};
    auto image = sharedCache().value(key, [&]() -> std::optional<std::shared_ptr<const Image>> {
        auto made = Installed<SymbolImageSource>::get().symbolImage(name, color, pointSize, weight);
        if (!made) {
            return std::nullopt;
        }
        return made;
    });
    return image.value_or(nullptr);
}

void OverlaySymbolImages::purge() {
    sharedCache().clear();
}

std::size_t OverlaySymbolImages::entryCount() {
    return sharedCache().size();
}

}  // namespace vorsett
