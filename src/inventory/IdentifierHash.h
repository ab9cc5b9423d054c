#pragma once

#include <cstdint>
#include <string_view>

#include "platform/Hashing.h"

namespace vorsett {

// The hash that turns an identifier text (a tab's own identifier, a workspace or server name)
// into the target identifier of a window identity. It depends only on the text's bytes, so
// the same text gives the same identity in every refresh and every run.
constexpr uint64_t identifierHash(std::string_view text) {
    return stableHash(text);
}

}  // namespace vorsett
