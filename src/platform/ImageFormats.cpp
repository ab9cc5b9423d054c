#include "platform/ImageFormats.h"

#include <cstdint>

namespace vorsett {

namespace {

constexpr std::string_view pngSignature{"\x89PNG\r\n\x1a\n", 8};
// The length, type and checksum around a chunk's data.
constexpr std::uint64_t chunkOverhead = 12;
// The largest length the format allows for one chunk.
constexpr std::uint64_t largestChunk = 0x7FFFFFFF;

std::uint32_t bigEndian(std::string_view bytes) {
    std::uint32_t value = 0;
    for (char byte : bytes.substr(0, 4)) {
        value = (value << 8) | static_cast<unsigned char>(byte);
    }
    return value;
}

std::uint32_t littleEndian16(std::string_view bytes) {
    return static_cast<unsigned char>(bytes[0]) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[1])) << 8);
}

}  // namespace

BitmapKind bitmapKind(std::string_view bytes) {
    if (bytes.starts_with(pngSignature)) {
        return BitmapKind::png;
    }
    if (bytes.starts_with("\xFF\xD8\xFF")) {
        return BitmapKind::jpeg;
    }
    if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) {
        return BitmapKind::gif;
    }
    return BitmapKind::unknown;
}

std::optional<PixelSize> gifScreen(std::string_view bytes) {
    // The six bytes of the signature, then the screen's width and height, least significant
    // byte first.
    constexpr std::size_t screenEnd = 10;
    if (bitmapKind(bytes) != BitmapKind::gif || bytes.size() < screenEnd) {
        return std::nullopt;
    }
    return PixelSize{static_cast<int>(littleEndian16(bytes.substr(6))),
                     static_cast<int>(littleEndian16(bytes.substr(8)))};
}

bool pngClaimsMoreThanItHolds(std::string_view bytes) {
    if (!bytes.starts_with(pngSignature)) {
        return false;
    }
    std::string_view rest = bytes.substr(pngSignature.size());
    // A file that ends before its end chunk is left to the decoder, which refuses it; only
    // a chunk that claims bytes the file does not have is refused here.
    while (rest.size() >= chunkOverhead) {
        const std::uint64_t length = bigEndian(rest);
        if (length > largestChunk || length + chunkOverhead > rest.size()) {
            return true;
        }
        if (rest.substr(4, 4) == "IEND") {
            return false;
        }
        rest = rest.substr(length + chunkOverhead);
    }
    return false;
}

}  // namespace vorsett
