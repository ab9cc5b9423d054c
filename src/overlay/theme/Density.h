#pragma once

namespace vorsett {

// How tightly the overlay's list packs its rows. The order of the cases is
// their stored raw position (compact 0, comfortable 1).
enum class Density { compact, comfortable };

// The height of one list row, in points.
constexpr double rowHeight(Density density) {
    return density == Density::comfortable ? 56.0 : 44.0;
}

}  // namespace vorsett
