#pragma once

#include <cstdint>

#include "platform/KeyEvent.h"

namespace vorsett::test {

// The modifier flags of key events, by the short names the tests write shortcuts with.
inline constexpr std::uint64_t cmd = ModifierFlags::command;
inline constexpr std::uint64_t shift = ModifierFlags::shift;
inline constexpr std::uint64_t opt = ModifierFlags::option;
inline constexpr std::uint64_t ctrl = ModifierFlags::control;

}  // namespace vorsett::test
