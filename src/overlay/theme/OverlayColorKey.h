#pragma once

#include <cstddef>
#include <functional>

#include "platform/Color.h"
#include "platform/Hashing.h"

namespace vorsett {

// A colour as a hashable key: its four sRGB components, compared exactly.
struct OverlayColorKey {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 0;

    OverlayColorKey() = default;
    explicit OverlayColorKey(const Color& color)
        : red(color.red), green(color.green), blue(color.blue), alpha(color.alpha) {}

    friend bool operator==(const OverlayColorKey&, const OverlayColorKey&) = default;
};

}  // namespace vorsett

template <>
struct std::hash<vorsett::OverlayColorKey> {
    std::size_t operator()(const vorsett::OverlayColorKey& key) const noexcept {
        std::size_t seed = 0;
        vorsett::combineHash(seed, vorsett::hashComponent(key.red));
        vorsett::combineHash(seed, vorsett::hashComponent(key.green));
        vorsett::combineHash(seed, vorsett::hashComponent(key.blue));
        vorsett::combineHash(seed, vorsett::hashComponent(key.alpha));
        return seed;
    }
};
