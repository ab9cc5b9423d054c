#include "platform/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace vorsett {
namespace {

TEST(TextTest, TrimmingRemovesUnicodeWhitespaceAndLineBreaksAtBothEnds) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"  Mail  ", "Mail"},
        {"\t\n\r Inbox \n", "Inbox"},
        {"\u00a0\u2003No-break and em space\u3000", "No-break and em space"},
        {"\u2028line separator\u0085", "line separator"},
        {"inner  spaces stay", "inner  spaces stay"},
        {" \n\t ", ""},
        {"", ""},
        {"\u200bzero width is not white space", "\u200bzero width is not white space"},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(trimmingWhitespace(input), expected) << input;
    }
}

TEST(TextTest, SingleLineJoinsTheLinesOfANameWithSpaces) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Mouse\nEditor", "Mouse Editor"},
        {"Two\r\nlines", "Two lines"},
        {"Many\n\n\nbreaks", "Many breaks"},
        {"Tab\vFeed\fNext\u0085Line\u2028Para\u2029End", "Tab Feed Next Line Para End"},
        {"\nLeading and trailing\n", "Leading and trailing"},
        {"Spaces  and\ttabs stay", "Spaces  and\ttabs stay"},
        {"Écrire\nà Zoë", "Écrire à Zoë"},
        {"\n\r", ""},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(singleLine(input), expected) << input;
    }
}

TEST(TextTest, CaseMappingUsesFullUnicodeRules) {
    EXPECT_EQ(uppercased("straße"), "STRASSE");
    EXPECT_EQ(uppercased("café ﬁle"), "CAFÉ FILE");
    EXPECT_EQ(uppercased("istanbul"), "ISTANBUL");  // root rules: no dotted Turkish İ
    EXPECT_EQ(lowercased("ÀÉÎ Σ"), "àéî σ");
}

TEST(TextTest, LocalizedStandardCompareOrdersNamesAsFileManagersDo) {
    const ScopedCollationLocale english("en_US");
    std::vector<std::string> names = {"file10", "File2", "file1", "éclair",
                                      "Eclair", "zeta",  "Alpha", "file2b"};
    std::stable_sort(names.begin(), names.end(), localizedStandardLess);
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Eclair", "éclair", "file1", "File2",
                                               "file2b", "file10", "zeta"}));

    EXPECT_EQ(localizedStandardCompare("Mail", "mail"), 0);
    EXPECT_LT(localizedStandardCompare("e", "é"), 0);
    EXPECT_LT(localizedStandardCompare("v9", "v10"), 0);
    EXPECT_GT(localizedStandardCompare("v100", "v20"), 0);
    EXPECT_EQ(localizedStandardCompare("", ""), 0);
    EXPECT_LT(localizedStandardCompare("", "a"), 0);
}

TEST(TextTest, LocalizedStandardCompareFollowsTheUsersLocale) {
    {
        const ScopedCollationLocale swedish("sv_SE");
        EXPECT_LT(localizedStandardCompare("Zed", "Äpple"), 0);
        EXPECT_LT(localizedStandardCompare("file2", "File10"), 0);  // still numeric, no case
        EXPECT_EQ(localizedStandardCompare("Zed", "zed"), 0);
        // Another thread sorts for the same locale.
        bool swedishThere = false;
        std::thread([&] { swedishThere = localizedStandardLess("Zed", "Äpple"); }).join();
        EXPECT_TRUE(swedishThere);
        {
            const ScopedCollationLocale german("de_DE");
            EXPECT_LT(localizedStandardCompare("Äpple", "Zed"), 0);
        }
        EXPECT_LT(localizedStandardCompare("Zed", "Äpple"), 0);
    }
    const ScopedCollationLocale root("");
    EXPECT_LT(localizedStandardCompare("Äpple", "Zed"), 0);
}

TEST(TextTest, CollationLocaleComesFromTheEnvironmentAsTheCLibraryReadsIt) {
    struct Case {
        const char* lcAll;
        const char* lcCollate;
        const char* lang;
        std::string locale;
    };
    const std::vector<Case> cases = {
        {nullptr, nullptr, "sv_SE.UTF-8", "sv_SE"},
        {nullptr, "sv_SE.UTF-8", "en_US.UTF-8", "sv_SE"},
        {"de_DE.UTF-8@euro", "sv_SE.UTF-8", "en_US.UTF-8", "de_DE"},
        {"", "", "fi_FI", "fi_FI"},  // empty variables are not set
        {nullptr, nullptr, "C.UTF-8", ""},
        {"POSIX", nullptr, "sv_SE", ""},
        {nullptr, nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(collationLocaleFromEnvironment(c.lcAll, c.lcCollate, c.lang), c.locale)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcCollate ? c.lcCollate : "-") << " "
            << (c.lang ? c.lang : "-");
    }
}

TEST(TextTest, FoldingForSearchIgnoresCaseDiacriticsAndWidth) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Café", "cafe"},
        {"ÉCOLE", "ecole"},
        {"Ｆｕｌｌ Ｗｉｄｔｈ １２", "full width 12"},
        {"ﬁnder", "finder"},
        {"Straße", "strasse"},
        {"e\u0301te\u0301", "ete"},  // decomposed input
        {"ﾃｽﾄ", "テスト"},           // half-width katakana
        {"が", "か"},
        {"Ωmega", "ωmega"},
        {"", ""},
        // Only width forms are mapped; other compatibility characters and
        // invisible format characters stay as they are.
        {"Ⅻ ½ x²", "ⅻ ½ x²"},
        {"foo\u200Bbar", "foo\u200Bbar"},
        {"soft\u00ADhyphen", "soft\u00ADhyphen"},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(foldedForSearch(input), expected) << input;
        EXPECT_EQ(foldedForSearch(foldedForSearch(input)), foldedForSearch(input)) << input;
    }
    EXPECT_TRUE(containsFolded("Résumé – Final.pdf", "resume"));
    EXPECT_TRUE(containsFolded("ＭＡＩＬ", "mail"));
    EXPECT_TRUE(containsFolded("anything", ""));
    EXPECT_FALSE(containsFolded("Mail", "mails"));
}

TEST(TextTest, NormalizationFormsComposeAndDecompose) {
    EXPECT_EQ(normalizedNFC("e\u0301"), "\u00e9");
    EXPECT_EQ(normalizedNFD("\u00e9"), "e\u0301");
    EXPECT_EQ(normalizedNFC(normalizedNFD("Åström")), "Åström");
    EXPECT_EQ(normalizedNFC("ﬁ"), "ﬁ");  // compatibility forms are kept
}

TEST(TextTest, WordsFollowUnicodeWordBoundaries) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"Hello, world!", {"Hello", "world"}},
        {"  don't stop-now 3.14 ", {"don't", "stop", "now", "3.14"}},
        {"Ünïcödé wörds", {"Ünïcödé", "wörds"}},
        {"— ... !", {}},
        {"", {}},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(words(input), expected) << input;
    }
}

TEST(TextTest, GraphemeCountCountsUserPerceivedCharacters) {
    const std::vector<std::pair<std::string, std::size_t>> cases = {
        {"", 0},
        {"abc", 3},
        {"e\u0301", 1},
        {"👍🏽", 1},            // emoji with skin tone modifier
        {"👨‍👩‍👧", 1},  // family joined by ZWJ
        {"🇫🇷🇩🇪", 2},                // two flags
        {"\r\n", 1},
        {"한국어", 3},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(graphemeCount(input), expected) << input;
    }
}

TEST(TextTest, GraphemePrefixKeepsWholeCharacters) {
    struct Case {
        std::string text;
        std::size_t count;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"abc", 2, "ab"},
        {"abc", 0, ""},
        {"abc", 9, "abc"},
        {"e\u0301e\u0301", 1, "e\u0301"},
        {"👨‍👩‍👧x", 1, "👨‍👩‍👧"},
        {"🇫🇷🇩🇪", 1, "🇫🇷"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(graphemePrefix(c.text, c.count), c.expected) << c.text << " " << c.count;
    }
}

TEST(TextTest, InvalidUtf8IsReadAsReplacementCharacters) {
    EXPECT_EQ(graphemeCount("a\xff"
                            "b"),
              3u);
    EXPECT_EQ(uppercased("a\xff"), "A\uFFFD");
}

TEST(TextTest, HelpersGiveTheSameResultsOnSeveralThreads) {
    std::vector<std::thread> workers;
    std::vector<char> ok(4, 0);
    for (size_t t = 0; t < ok.size(); ++t) {
        workers.emplace_back([t, &ok] {
            bool good = true;
            for (int i = 0; i < 200; ++i) {
                good = good && localizedStandardLess("file2", "file10") &&
                       words("one two").size() == 2 && graphemeCount("e\u0301x") == 2 &&
                       foldedForSearch("Café") == "cafe";
            }
            ok[t] = good ? 1 : 0;
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    EXPECT_EQ(std::count(ok.begin(), ok.end(), 1), 4);
}

}  // namespace
}  // namespace vorsett
