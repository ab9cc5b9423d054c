#include "overlay/theme/OverlayThemeCache.h"

#include <functional>
#include <mutex>
#include <string_view>
#include <unordered_map>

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
        hashCombine(seed, std::hash<std::string_view>{}(rawValue(key.theme)));
        hashCombine(seed, key.dark);
        hashCombine(seed, key.contrast);
        hashCombine(seed, key.transparency);
        for (const OverlayColorKey* color : {&key.accent, &key.selection}) {
            hashCombine(seed, hashComponent(color->red));
            hashCombine(seed, hashComponent(color->green));
            hashCombine(seed, hashComponent(color->blue));
            hashCombine(seed, hashComponent(color->alpha));
        }
        return seed;
    }
};

struct Cache {
    std::mutex lock;
    std::unordered_map<Key, OverlayThemeTokens, KeyHash> tokens;
};

Cache& sharedCache() {
    static Cache cache;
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
    Cache& cache = sharedCache();
    std::lock_guard guard(cache.lock);
    if (auto it = cache.tokens.find(key); it != cache.tokens.end()) {
        return it->second;
    }
    OverlayThemeTokens built = theme == OverlayTheme::native
                                   ? OverlayThemeTokens::native(environment)
                                   : OverlayThemeTokens::mist(environment);
    // Entries are never evicted one by one: a full cache starts over.
    if (cache.tokens.size() >= capacity) {
        cache.tokens.clear();
    }
    cache.tokens.emplace(key, built);
    return built;
}

void OverlayThemeCache::purge() {
    Cache& cache = sharedCache();
    std::lock_guard guard(cache.lock);
    cache.tokens.clear();
}

std::size_t OverlayThemeCache::entryCount() {
    Cache& cache = sharedCache();
    std::lock_guard guard(cache.lock);
    return cache.tokens.size();
}

}  // namespace vorsett
