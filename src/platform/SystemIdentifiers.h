#pragma once

#include <cstdint>

namespace vorsett {

// A process of the desktop, as the operating system numbers it.
using ProcessIdentifier = std::int32_t;

// A window of the window server. 0 is never a real window.
using WindowNumber = std::uint32_t;

}  // namespace vorsett
