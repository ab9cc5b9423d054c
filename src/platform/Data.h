#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorsett {

// An opaque blob of bytes, as stored in the user defaults (shortcuts, lists and
// geometry are kept there as UTF-8 JSON text in a blob).
using Data = std::vector<std::uint8_t>;

inline Data dataFromString(std::string_view text) {
    return Data(text.begin(), text.end());
}

inline std::string stringFromData(const Data& data) {
    return std::string(data.begin(), data.end());
}

// Standard base64 (RFC 4648, with "=" padding).
std::string base64Encoded(const Data& data);
// Nothing when `text` is not canonical padded base64 (no white space allowed).
std::optional<Data> base64Decoded(std::string_view text);

}  // namespace vorsett
