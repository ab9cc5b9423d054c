#pragma once

#include <algorithm>
#include <cstdint>

namespace vorsett {

// The wait after the `count`-th failure or empty answer in a row: 1, 2, 4, 8, 16, 32 and then
// 60 seconds. The exponent is clamped before the shift: a count grown large over a long
// outage must give 60 seconds, not an overflowed shift.
inline double backOffDelay(int64_t count) {
    int64_t exponent = count <= 1 ? 0 : std::min<int64_t>(count - 1, 6);
    return std::min(static_cast<double>(int64_t{1} << exponent), 60.0);
}

}  // namespace vorsett
