#include "switching/SearchText.h"

#include <gtest/gtest.h>

namespace vorsett {
namespace {

TEST(SearchTextTest, LocalizedStandardOrder) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    for (const auto& c :
         {Case{"Beta 2", "Beta 10", -1}, Case{"alpha", "Beta", -1}, Case{"beta", "Beta", 0},
          Case{"file10", "file9", 1}, Case{"Zebra", "älg", 1}, Case{"same", "same", 0}}) {
        const int order = SearchText::localizedStandardCompare(c.a, c.b);
        EXPECT_EQ((order > 0) - (order < 0), c.order) << c.a << " vs " << c.b;
    }
}

TEST(SearchTextTest, CountsCharactersAndTrims) {
    EXPECT_EQ(SearchText::characterCount(""), 0u);
    EXPECT_EQ(SearchText::characterCount("e\xCC\x81t\xC3\xA9"), 3u);  // é as two scalars
    EXPECT_EQ(SearchText::characterCount("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"), 1u);  // emoji + tone
    EXPECT_EQ(SearchText::trimmed(" \t\n cal x\r\n\xE2\x80\x83"), "cal x");         // em space too
    EXPECT_EQ(SearchText::trimmed(" \n "), "");
}

TEST(SearchTextTest, FoldingKeepsWidthUnlessAsked) {
    const std::string fullWidthA = "\xEF\xBC\xA1";
    EXPECT_EQ(SearchText::fold(fullWidthA, {}), "\xEF\xBD\x81");  // full-width small a
    EXPECT_EQ(SearchText::fold(fullWidthA, {.widthInsensitive = true}), "a");
    EXPECT_EQ(SearchText::fold("\xC3\x89t\xC3\xA9", {}), "ete");
    EXPECT_EQ(SearchText::fold("\xC3\x89t\xC3\xA9", {.diacriticInsensitive = false}),
              "\xC3\xA9t\xC3\xA9");
    // Invalid input is read, not rejected.
    EXPECT_FALSE(SearchText::fold("ab\xFF", {}).empty());
}

}  // namespace
}  // namespace vorsett
