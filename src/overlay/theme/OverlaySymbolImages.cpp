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

struct SymbolKey {
    std::string name;
    OverlayColorKey color;
    std::optional<double> pointSize;
    double weight = 0;
    std::string renderingMode;

    friend bool operator==(const SymbolKey&, const SymbolKey&) = default;
};

struct SymbolKeyHash {
    std::size_t operator()(const SymbolKey& key) const noexcept {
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

using SymbolCache = ClearWhenFullCache<SymbolKey, std::shared_ptr<const Image>, SymbolKeyHash>;

SymbolCache& sharedSymbolCache() {
    static SymbolCache cache(OverlaySymbolImages::capacity);
    return cache;
}

}  // namespace

std::shared_ptr<const Image> OverlaySymbolImages::image(const std::string& name, const Color& color,
                                                        std::optional<double> pointSize,
                                                        double weight) {
    SymbolKey key{name, OverlayColorKey(color), pointSize, weight, monochrome};
    auto image =
        sharedSymbolCache().value(key, [&]() -> std::optional<std::shared_ptr<const Image>> {
            auto made =
                Installed<SymbolImageSource>::get().symbolImage(name, color, pointSize, weight);
            if (!made) {
                return std::nullopt;
            }
            return made;
        });
    return image.value_or(nullptr);
}

void OverlaySymbolImages::purge() {
    sharedSymbolCache().clear();
}

std::size_t OverlaySymbolImages::entryCount() {
    return sharedSymbolCache().size();
}

}  // namespace vorsett
