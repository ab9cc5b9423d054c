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
    };
    for (const Case& c : cases) {
        std::string title = decodeTitle(c.bytes, c.encoding, c.limit);
        EXPECT_EQ(title, c.title) << c.name;
        EXPECT_LE(title.size(), c.limit) << c.name;
    }
}

// The title a window is listed by, from its two names, as the window manager
// shows it: an empty name is no name.
TEST(X11PropertyDecodingTest, AWindowIsTitledByItsFirstNameThatIsNotEmpty) {
    constexpr std::uint32_t utf8String = 300;
    constexpr std::uint32_t string = 31;
    constexpr std::uint32_t compoundText = 301;
    const X11PropertyReply absent{};
    struct Case {
        const char* name;
        X11PropertyReply netName;
        X11PropertyReply legacyName;
        std::optional<std::string> title;
    };
    const std::vector<Case> cases = {
        {"the EWMH name first", {utf8String, 8, "Caf\xC3\xA9"}, {string, 8, "Legacy"}, "Caf\u00E9"},
        {"the EWMH name is UTF-8 whatever its type",
         {string, 8, "Caf\xC3\xA9"},
         absent,
         "Caf\u00E9"},
        {"an empty EWMH name counts as absent",
         {utf8String, 8, ""},
         {string, 8, "Legacy when NET is empty"},
         "Legacy when NET is empty"},
        {"an EWMH name in another format is none",
         {utf8String, 32, "abcd"},
         {string, 8, "Old"},
         "Old"},
        {"a legacy name in Latin-1", absent, {string, 8, "Caf\xE9"}, "Caf\u00E9"},
        {"a legacy name in UTF-8", absent, {utf8String, 8, "Caf\xC3\xA9"}, "Caf\u00E9"},
        {"a legacy name in compound text", absent, {compoundText, 8, "\x1B-b\xA4uro"}, "\u20ACuro"},
        {"both empty", {utf8String, 8, ""}, {string, 8, ""}, ""},
        {"an empty EWMH name alone", {utf8String, 8, ""}, absent, ""},
        {"no name at all", absent, absent, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decodeWindowTitle(c.netName, c.legacyName, utf8String, 64), c.title) << c.name;
    }
}

// Compound text as Xlib writes it for xterm's "-T" and Xt programs' titles,
// and as a broken client might: the escape sequences choose character sets,
// and none of their bytes reaches the title.
TEST(X11PropertyDecodingTest, DecodesCompoundText) {
    const std::string replaced = "\xEF\xBF\xBD";
    struct Case {
        const char* name;
        std::string bytes;
        std::string title;
        std::size_t limit = 64;
    };
    const std::vector<Case> cases = {
        {"a UTF-8 segment", "Build log \x1B%G\xE2\x80\x94\x1B%@ make", "Build log \u2014 make"},
        {"the right half of Latin-1 from the start", "caf\xE9", "caf\u00E9"},
        {"JIS X 0208 in GL", "\x1B$(BF|K\\8l", "\u65E5\u672C\u8A9E"},
        {"back to ASCII", "\x1B$(BF|\x1B(B ok", "\u65E5 ok"},
        {"GB 2312 in GR", "\x1B$)A\xC4\xE3\xBA\xC3", "\u4F60\u597D"},
        {"KS C 5601", "\x1B$(CGQ19>n", "\uD55C\uAD6D\uC5B4"},
        {"JIS X 0212", "\x1B$(DB/", "\u6639"},
        {"Cyrillic", "\x1B-L\xBF\xE0\xD8\xD2\xD5\xE2", "\u041F\u0440\u0438\u0432\u0435\u0442"},
        {"Latin-9", "\x1B-b\xA4uro", "\u20ACuro"},
        {"JIS X 0201 Katakana", "a\x1B(I1", "a\uFF71"},
        {"an extended segment",
         "\x1B%/1\x80\x8B"
         "big5-0\x02\xA4\xA4\xA4\xE5",
         "\u4E2D\u6587"},
        {"an encoding nobody reads",
         "\x1B%/1\x80\x88"
         "nobody\x02x!",
         replaced + "!"},
        {"direction changes dropped",
         "\x9B"
         "1]x\x9B]",
         "x"},
        {"a set nobody reads", "\x1B$(Zxx\x1B(B!", replaced + "!"},
        {"an unknown sequence", "a\x1B[b", "a" + replaced + "b"},
        {"a character outside its set", "\x1B$(B\x22\x2F\x1B(B!", replaced + "!"},
        {"ill-formed UTF-8", "\x1B%G\xFF\x1B%@z", replaced + "z"},
        {"another sequence ends a UTF-8 segment", "\x1B%G\xC3\xA9;\x1B$(BF|", "\u00E9;\u65E5"},
        {"a C1 control",
         "a\x85"
         "b",
         "a" + replaced + "b"},
        {"half a character at the end", "ab\x1B$(B0", "ab" + replaced},
        {"a sequence broken off", "ab\x1B$", "ab" + replaced},
        // The read stopped at the limit: what it cut is dropped, not replaced.
        {"half a character cut by the read", "ab\x1B$(B0", "ab", 6},
        {"a UTF-8 sequence cut by the read", "\x1B%G\xE2\x80", "", 5},
        {"stops before a character that does not fit", "\x1B$(BF|K\\8l", "\u65E5\u672C", 8},
        // A converted segment's own bytes: ESC and C1 controls are passed on
        // by the encodings built on ASCII and Latin-1, and become U+FFFD.
        {"an escape inside an extended segment",
         std::string("\x1B%/1\x80\x8B"
                     "big5-0\x02\xA4\xA4\x00\x1B",
                     17) +
             "!",
         "\u4E2D" + std::string(1, '\0') + replaced + "!"},
        {"C1 controls inside an extended segment",
         "\x1B%/1\x80\x8F"
         "iso8859-15\x02\x9B"
         "1m\xA4",
         replaced + "1m\u20AC"},
        {"a C1 control inside a UTF-8 segment", "\x1B%G\xC2\x9B\xC2\xA0\x1B%@",
         replaced + "\u00A0"},
        // Found by the fuzzer: an extended segment whose length runs over
        // the sequences after it.
        {"a segment running over another",
         std::string("\x1B%/1\x80\x8B"
                     "big5-0\x02\xA4\xA4\x00\x1B\x1B%/0/1\x02\xFF\xE5\x9B"
                     "0]x\x9B\x1B\x1B%/0/1\x02\xFF\xE5\x9B"
                     "0]x\x9B"
                     "0]\xA4\xE5\x9B"
                     "1]x\x9B]",
                     56),
         "\u4E2D" + std::string(1, '\0') + replaced + replaced + "/1\x02\u00FF\u00E5" + replaced +
             "x" + replaced + replaced + replaced + "/1\x02\u00FF\u00E5" + replaced + "x" +
             replaced + "\u00A4\u00E5x"},
    };
    for (const Case& c : cases) {
        std::string title = decodeTitle(c.bytes, X11TextEncoding::compoundText, c.limit);
        EXPECT_EQ(title, c.title) << c.name;
        EXPECT_EQ(title.find('\x1B'), std::string::npos) << c.name;
    }
}

// The window manager's list of allowed actions wins; without one, the
// client's Motif functions say it ("all but" when their first bit is set).
TEST(X11PropertyDecodingTest, AWindowMayBeMinimisedUnlessSomebodySaysNo) {
    constexpr std::uint32_t minimizeAction = 301;
    using Values = std::optional<std::vector<std::uint32_t>>;
    struct Case {
        const char* name;
        Values allowedActions;
        Values motifHints;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {"allowed by the window manager", std::vector<std::uint32_t>{300, 301}, std::nullopt, true},
        {"not among the allowed actions", std::vector<std::uint32_t>{300},
         std::vector<std::uint32_t>{1, 1 << 3}, false},
        {"an empty list allows nothing", std::vector<std::uint32_t>{}, std::nullopt, false},
        {"nobody says anything", std::nullopt, std::nullopt, true},
        {"Motif functions not given", std::nullopt, std::vector<std::uint32_t>{2, 0, 0}, true},
        {"Motif: minimize named", std::nullopt, std::vector<std::uint32_t>{1, 1 << 3}, true},
        {"Motif: others only", std::nullopt, std::vector<std::uint32_t>{1, 1 << 2}, false},
        {"Motif: all but minimize", std::nullopt, std::vector<std::uint32_t>{1, 1 | 1 << 3}, false},
        {"Motif: all but resize", std::nullopt, std::vector<std::uint32_t>{1, 1 | 1 << 1}, true},
        {"Motif hints cut short", std::nullopt, std::vector<std::uint32_t>{1}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(allowsMinimize(c.allowedActions, minimizeAction, c.motifHints), c.allowed)
            << c.name;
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
