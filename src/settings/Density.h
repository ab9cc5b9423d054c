#pragma once

namespace vorsett {

// How tightly the overlay's list packs its rows. The order of the cases is
// their stored raw position (compact 0, comfortable 1).
enum class Density { compact, comfortable };

}  // namespace vorsett
