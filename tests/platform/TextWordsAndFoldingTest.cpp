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

}  // namespace
}  // namespace vorsett
