#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "settings/KeyboardShortcut.h"

namespace vorsett {

// The shortcuts that open or drive a switching session, as the Secure Input
// hot keys identify them. The raw values are the hot keys' numbers.
enum class OpeningShortcut : std::uint32_t {
    forward = 1,
    backward = 2,
    currentApplicationForward = 3,
    currentApplicationBackward = 4,
    search = 5,
};

// The case for 1 through 5, nothing for any other value.
inline std::optional<OpeningShortcut> openingShortcutFromRawValue(std::uint32_t raw) {
    if (raw >= 1 && raw <= 5) {
        return static_cast<OpeningShortcut>(raw);
    }
    return std::nullopt;
}

// The opening shortcuts the interceptor has, by kind (ordered by raw value).
using OpeningShortcutTable = std::map<OpeningShortcut, KeyboardShortcut>;

}  // namespace vorsett
