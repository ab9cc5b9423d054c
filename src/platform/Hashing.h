#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <type_traits>

namespace vorsett {

// Mixes `value` into `seed`; the result depends on the order of the calls.
// For hash tables within one run, where the standard library's hashes of the
// parts are good enough.
inline void combineHash(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2);
}

// A floating-point component of a key that compares with `==`: values that
// compare equal must hash alike, so -0 hashes as +0.
inline std::size_t hashComponent(double x) {
    return std::hash<double>{}(x == 0 ? 0.0 : x);
}

// The 64-bit FNV-1a hash. Unlike the standard library's hashes it depends
// only on the bytes given, so it is the same in every run and on every
// machine: for identifiers made from text and for hashes that must not
// change between runs.
class StableHasher {
  public:
    constexpr void addBytes(std::string_view bytes) {
        for (char c : bytes) {
            addByte(static_cast<std::uint8_t>(c));
        }
    }

    // The integer's bytes, least significant first.
    template <std::integral T>
    constexpr void addInteger(T value) {
        auto bits = static_cast<std::make_unsigned_t<T>>(value);
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            addByte(static_cast<std::uint8_t>(bits >> (8 * i)));
        }
    }

    constexpr std::uint64_t value() const { return state_; }

  private:
    constexpr void addByte(std::uint8_t byte) {
        state_ ^= byte;
        state_ *= 0x100000001b3ull;
    }

    std::uint64_t state_ = 0xcbf29ce484222325ull;
};

// The stable hash of a text's bytes.
constexpr std::uint64_t stableHash(std::string_view text) {
    StableHasher hasher;
    hasher.addBytes(text);
    return hasher.value();
}

}  // namespace vorsett
