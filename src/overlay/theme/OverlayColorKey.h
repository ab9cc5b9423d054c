#pragma once

#include <cstddef>
#include <functional>

#include "platform/Color.h"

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

// Mixes `value`'s hash into `seed`, in the order of the calls.
inline void hashCombine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

// Keys that compare equal must hash alike, so -0 hashes as +0.
inline std::size_t hashComponent(double x) {
    return std::hash<double>{}(x == 0 ? 0.0 : x);
}

}  // namespace vorsett

template <>
struct std::hash<vorsett::OverlayColorKey> {
    std::size_t operator()(const vorsett::OverlayColorKey& key) const noexcept {
        std::size_t seed = 0;
        vorsett::hashCombine(seed, vorsett::hashComponent(key.red));
        vorsett::hashCombine(seed, vorsett::hashComponent(key.green));
        vorsett::hashCombine(seed, vorsett::hashComponent(key.blue));
        vorsett::hashCombine(seed, vorsett::hashComponent(key.alpha));
        return seed;
    }
};
