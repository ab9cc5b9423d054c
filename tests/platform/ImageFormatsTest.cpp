#include "platform/ImageFormats.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace vorsett {
namespace imageformats_test {
namespace {

// A chunk as the format lays it out: length, type, data and a checksum (not checked here).
std::string chunk(const std::string& type, const std::string& data, std::uint32_t claimedLength) {
    std::string bytes;
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<char>((claimedLength >> shift) & 0xFF));
    }
    return bytes + type + data + "CRC!";
}

std::string chunk(const std::string& type, const std::string& data) {
    return chunk(type, data, static_cast<std::uint32_t>(data.size()));
}

const std::string signature("\x89PNG\r\n\x1a\n", 8);
const std::string header = chunk("IHDR", std::string(13, '\x01'));
const std::string end = chunk("IEND", "");

TEST(ImageFormatsTest, APngWhoseChunkClaimsMoreThanTheFileHoldsIsRefused) {
    struct Case {
        const char* name;
        std::string bytes;
        bool refused;
    };
    const Case cases[] = {
        {"a whole file", signature + header + chunk("IDAT", "pixels") + end, false},
        // The fuzzer's file: a text chunk after the pixels claims 1.8 GB of a 341-byte file.
        {"a text chunk claiming gigabytes",
         signature + header + chunk("IDAT", "pixels") + chunk("tEXt", "date", 0x6D6F6469) + end,
         true},
        {"a chunk one byte longer than the file", signature + header + chunk("IDAT", "pixels", 7),
         true},
        {"a length the format does not allow",
         signature + header + chunk("IDAT", "pixels", 0x80000000u) + end, true},
        // Cut short or trailing bytes are the decoder's to refuse: nothing is claimed.
        {"a file cut before its end chunk", signature + header + chunk("IDAT", "pix"), false},
        {"bytes after the end chunk", signature + header + end + "\xff\xff\xff\xff", false},
        {"not a PNG file", "GIF89a" + std::string(20, '\xff'), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pngClaimsMoreThanItHolds(c.bytes), c.refused) << c.name;
    }
}

TEST(ImageFormatsTest, AGifsLogicalScreenIsReadFromItsHeader) {
    // 517 by 51,200, least significant byte first.
    const std::string screen("\x05\x02\x00\xC8", 4);
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::pair<int, int>> size;
    };
    const Case cases[] = {
        {"a GIF89a file", "GIF89a" + screen + std::string(3, '\0'), std::pair(517, 51200)},
        {"a GIF87a file", "GIF87a" + screen, std::pair(517, 51200)},
        {"a file cut inside the screen's size", "GIF89a" + screen.substr(0, 3), std::nullopt},
        {"another kind of file", signature + header, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<PixelSize> read = gifScreen(c.bytes);
        EXPECT_EQ(read ? std::optional(std::pair(read->width, read->height)) : std::nullopt, c.size)
            << c.name;
    }
}

}  // namespace
}  // namespace imageformats_test
}  // namespace vorsett
