#include "overlay/theme/OverlayThemeCache.h"

#include <functional>
#include <string_view>

#include "overlay/theme/ClearWhenFullCache.h"
#include "overlay/theme/OverlayColorKey.h"

namespace vorsett {

namespace {

struct Key {
    OverlayTheme theme;
    bool dark;
    bool contrast;
    bool transparency;
    OverlayColorKey accent;
    OverlayColorKey selection;

    friend bool operator==(const Key&, const Key&) = default;
};

struct KeyHash {
    std::size_t operator()(const Key& key) const noexcept {
        std::size_t seed = 0;
        combineHash(seed, std::hash<std::string_view>{}(rawValue(key.theme)));
        combineHash(seed, key.dark);
        combineHash(seed, key.contrast);
        combineHash(seed, key.transparency);
        combineHash(seed, std::hash<OverlayColorKey>{}(key.accent));
        combineHash(seed, std::hash<OverlayColorKey>{}(key.selection));
        return seed;
    }
};

using Cache = ClearWhenFullCache<Key, OverlayThemeTokens, KeyHash>;

Cache& sharedCache() {
    static Cache cache(OverlayThemeCache::capacity);
    return cache;
}

}  // namespace

OverlayThemeTokens OverlayThemeCache::tokens(OverlayTheme theme,
                                             const OverlayAppearanceEnvironment& environment) {
    Key key{theme,
            environment.isDark,
            environment.increaseContrast,
            environment.reduceTransparency,
            OverlayColorKey(environment.accentColor),
            OverlayColorKey(environment.selectionColor)};
    return *sharedCache().value(key, [&]() -> std::optional<OverlayThemeTokens> {
        return theme == OverlayTheme::native ? OverlayThemeTokens::native(environment)
                                             : OverlayThemeTokens::mist(environment);
    });
}

void OverlayThemeCache::purge() {
    sharedCache().clear();
}

std::size_t OverlayThemeCache::entryCount() {
    return sharedCache().size();
}

}  // namespace vorsett
