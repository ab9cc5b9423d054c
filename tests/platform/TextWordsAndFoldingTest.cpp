#include <gtest/gtest.h>

#include "platform/Text.h"

namespace vorsett {
namespace {

TEST(TextWordsAndFoldingTest, AlphanumericWordsCutAtEveryOtherCharacter) {
    struct Case {
        std::string text;
        std::vector<std::string> words;
    };
    const std::vector<Case> cases = {
        {"Foo-Bar 2.0", {"Foo", "Bar", "2", "0"}},
        {"a/b\\c_d", {"a", "b", "c", "d"}},
        {"  /-- ", {}},
        {"", {}},
        {"Ⅻ twelve ½", {"Ⅻ", "twelve", "½"}},  // numeric types count as numbers
        {"Re\xCC\x81sume\xCC\x81 x", {"Re\xCC\x81sume\xCC\x81", "x"}},  // marks stay in their word
        {"東京・タワー", {"東京", "タワー"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(alphanumericWords(c.text), c.words) << c.text;
    }
}

TEST(TextWordsAndFoldingTest, CaseAndDiacriticFoldingKeepsWidth) {
    EXPECT_EQ(foldedCaseAndDiacritics("CAFÉ"), "cafe");
    EXPECT_EQ(foldedCaseAndDiacritics("Cafe\xCC\x81"), "cafe");
    EXPECT_EQ(foldedCaseAndDiacritics("\xEF\xBC\xA3\xEF\xBD\x81\xEF\xBD\x86\xC3\xA9"),
              "\xEF\xBD\x83\xEF\xBD\x81\xEF\xBD\x86"
              "e");
    EXPECT_EQ(foldedCaseAndDiacritics("Straße"), "strasse");
    EXPECT_EQ(foldedCaseAndDiacritics(foldedCaseAndDiacritics("Ǆemal")),
              foldedCaseAndDiacritics("Ǆemal"));
}

TEST(TextWordsAndFoldingTest, PrefixAndContainmentCompareWholeCharacters) {
    struct Case {
        std::string text;
        std::string part;
        bool starts;
        bool contains;
    };
    const std::vector<Case> cases = {
        {"terminal", "ter", true, true},
        {"filter", "ter", false, true},
        {"mail", "", true, true},
        {"", "a", false, false},
        {"कि", "क", false, false},        // the vowel sign belongs to the consonant
        {"कि", "\u093F", false, false},   // and is not a character of its own
        {"किक", "क", false, true},        // a later occurrence may be whole
        {"e\u0301x", "e", false, false},  // a combining accent stays with its letter
        {"a\r\nb", "a\r", false, false},  // CR LF is one character
        {"a\r\nb", "a\r\n", true, true},
        {"\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA",
         "\xF0\x9F\x87\xB7\xF0\x9F\x87\xA9", false, false},  // FR DE does not hold RD
    };
    for (const auto& c : cases) {
        EXPECT_EQ(startsWithWholeCharacters(c.text, c.part), c.starts) << c.text << " / " << c.part;
        EXPECT_EQ(containsWholeCharacters(c.text, c.part), c.contains) << c.text << " / " << c.part;
    }
}

}  // namespace
}  // namespace vorsett
