#pragma once

#include <cstdint>
#include <string_view>

namespace vorsett {

// The hash that turns an identifier text (a tab's own identifier, a workspace or server name)
// into the target identifier of a window identity. It depends only on the text's bytes, so
// the same text gives the same identity in every refresh and every run (64-bit FNV-1a).
constexpr uint64_t identifierHash(std::string_view text) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (char c : text) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

}  // namespace vorsett
