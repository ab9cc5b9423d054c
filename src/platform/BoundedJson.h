#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

namespace vorsett {

// The deepest nesting of arrays and objects accepted in JSON that comes from
// outside the program (settings files, resource tables, stored blobs). It is
// far deeper than anything the program writes, and shallow enough that code
// walking a value recursively cannot run out of stack.
inline constexpr int maximumJsonDepth = 128;

// Parses `text` as one JSON document. Text that is not JSON, or that nests
// arrays and objects deeper than `maximumJsonDepth`, gives a discarded value
// (`is_discarded()`), never an exception.
nlohmann::json parseBoundedJson(std::string_view text);

}  // namespace vorsett
