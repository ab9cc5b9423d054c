#pragma once

#include <cmath>
#include <string>

#include "platform/Color.h"

namespace vorsett::test {

// A plain desktop colour to lay a translucent panel over before probing its pixels.
inline constexpr Color plainDesktop = Color::rgb8(96, 112, 136);

// A colour as "r,g,b" in 0…255, for failure messages.
inline std::string describe(const Color& c) {
    return std::to_string(std::lround(c.red * 255)) + "," +
           std::to_string(std::lround(c.green * 255)) + "," +
           std::to_string(std::lround(c.blue * 255));
}

// Whether two colours differ by at most `tolerance` in every channel.
inline bool near(const Color& a, const Color& b, double tolerance = 3.0 / 255) {
    return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
           std::abs(a.blue - b.blue) <= tolerance;
}

}  // namespace vorsett::test
