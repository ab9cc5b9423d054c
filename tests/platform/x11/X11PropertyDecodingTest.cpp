#include "platform/x11/X11PropertyDecoding.h"

#include <gtest/gtest.h>

namespace vorsett {
namespace {

TEST(X11PropertyDecodingTest, ReadsItemsOnlyInTheirOwnFormat) {
    const std::string bytes("\x01\x00\x00\x00\x02\x00\x00\x00\x03", 9);
    EXPECT_EQ(decodeCardinalProperty({6, 32, bytes}), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(decodeCardinalProperty({6, 32, {}}), std::vector<std::uint32_t>{});
    EXPECT_FALSE(decodeCardinalProperty({6, 8, bytes}));
    EXPECT_FALSE(decodeCardinalProperty({0, 32, bytes}));  // no such property
    EXPECT_EQ(decodeByteProperty({31, 8, bytes}), bytes);
    EXPECT_FALSE(decodeByteProperty({31, 32, bytes}));
    EXPECT_FALSE(decodeByteProperty({0, 8, bytes}));
}

// A client's title is text for every reader, never more than the limit.
TEST(X11PropertyDecodingTest, ATitleIsValidTextWithinItsLimit) {
    struct Case {
        const char* name;
        std::string bytes;
        X11TextEncoding encoding;
        std::size_t limit;
        std::string title;
    };
    const std::vector<Case> cases = {
        {"UTF-8 as it is", "Caf\xC3\xA9", X11TextEncoding::utf8, 64, "Caf\xC3\xA9"},
        {"ill-formed UTF-8 replaced",
         "a\xFF"
         "b",
         X11TextEncoding::utf8, 64,
         "a\xEF\xBF\xBD"
         "b"},
        {"a sequence cut by the read dropped", "ab\xC3", X11TextEncoding::utf8, 3, "ab"},
        // Each broken byte grows to three: the limit still holds, and the
        // text stops before the replacement that would pass it.
        {"replacements stop at the limit", std::string(22, '\x96'), X11TextEncoding::utf8, 64,
         [] {
             std::string expected;
             for (int i = 0; i < 21; ++i) {
                 expected += "\xEF\xBF\xBD";
             }
             return expected;
         }()},
        {"Latin-1 converted", "Caf\xE9", X11TextEncoding::latin1, 64, "Caf\xC3\xA9"},
        {"Latin-1 stops before a character that does not fit", "ab\xE9", X11TextEncoding::latin1, 3,
         "ab"},
        {"compound text keeps its ASCII", "a\x1B\xE9z", X11TextEncoding::other, 64, "a\x1Bz"},
    };
    for (const Case& c : cases) {
        std::string title = decodeTitle(c.bytes, c.encoding, c.limit);
        EXPECT_EQ(title, c.title) << c.name;
        EXPECT_LE(title.size(), c.limit) << c.name;
    }
}

TEST(X11PropertyDecodingTest, ReadsTheTwoPartsOfAClass) {
    using Class = std::pair<std::string, std::string>;
    EXPECT_EQ(decodeWindowClass(std::string("xterm\0XTerm\0", 12)), Class("xterm", "XTerm"));
    EXPECT_EQ(decodeWindowClass(std::string("xterm\0XTerm", 11)), Class("xterm", "XTerm"));
    EXPECT_EQ(decodeWindowClass("xterm"), Class("xterm", ""));
    EXPECT_EQ(decodeWindowClass(""), Class("", ""));
    EXPECT_EQ(decodeWindowClass(std::string("\xFF\0b\0c", 5)), Class("\xEF\xBF\xBD", "b"));
}

TEST(X11PropertyDecodingTest, BelievesOnlySaneFrameExtents) {
    X11FrameExtents extents = decodeFrameExtents(std::vector<std::uint32_t>{1, 2, 30, 4});
    EXPECT_EQ(extents.left, 1);
    EXPECT_EQ(extents.right, 2);
    EXPECT_EQ(extents.top, 30);
    EXPECT_EQ(extents.bottom, 4);
    for (const std::optional<std::vector<std::uint32_t>>& values :
         {std::optional<std::vector<std::uint32_t>>{},
          std::optional(std::vector<std::uint32_t>{1, 2, 3}),
          std::optional(std::vector<std::uint32_t>{1, 2, 3, 4, 5}),
          std::optional(std::vector<std::uint32_t>{1, 0xFFFFFFFF, 3, 4})}) {
        X11FrameExtents none = decodeFrameExtents(values);
        EXPECT_EQ(none.left + none.right + none.top + none.bottom, 0);
    }
}

}  // namespace
}  // namespace vorsett
