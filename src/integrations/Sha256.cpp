#include "integrations/Sha256.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace vorsett {

Sha256Digest sha256Digest(std::string_view bytes) {
    Sha256Digest digest{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) !=
            1 ||
        length != digest.size()) {
        throw std::runtime_error("SHA-256 is unavailable");
    }
    return digest;
}

std::vector<std::string> hexByteStrings(const Sha256Digest& digest) {
    static constexpr char digits[] = "0123456789abcdef";
    std::vector<std::string> texts;
    texts.reserve(digest.size());
    for (unsigned char byte : digest) {
        texts.push_back({digits[byte >> 4], digits[byte & 0x0f]});
    }
    return texts;
}

std::string sha256Hex(std::string_view bytes) {
    std::string hex;
    for (const std::string& text : hexByteStrings(sha256Digest(bytes))) {
        hex += text;
    }
    return hex;
}

}  // namespace vorsett
