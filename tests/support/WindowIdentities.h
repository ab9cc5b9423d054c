#pragma once

#include <cstdint>
#include <optional>

#include "inventory/WindowIdentity.h"

namespace vorsett::test {

// A window's identity from its process, its window number and, for a tab or a window
// told apart by its accessibility element, that element.
inline WindowIdentity id(std::int32_t pid, std::uint32_t number,
                         std::optional<std::uint64_t> element = std::nullopt) {
    return WindowIdentity{pid, number, element};
}

}  // namespace vorsett::test
