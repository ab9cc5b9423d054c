#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace vorsett {

using Sha256Digest = std::array<unsigned char, 32>;

Sha256Digest sha256Digest(std::string_view bytes);

// Each byte of the digest as two lowercase hexadecimal digits, in order.
std::vector<std::string> hexByteStrings(const Sha256Digest& digest);

// The SHA-256 digest of the bytes, as 64 lowercase hexadecimal digits.
std::string sha256Hex(std::string_view bytes);

}  // namespace vorsett
