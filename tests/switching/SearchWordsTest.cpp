#include "switching/SearchWords.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "switching/NarrowingTargetSearch.h"
#include "switching/TargetSearch.h"

namespace vorsett {
namespace {

// A fixed generator, so that every run tries the same texts.
class Sequence {
  public:
    explicit Sequence(std::uint64_t seed) : state_(seed) {}
    std::size_t below(std::size_t bound) {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::size_t>((state_ >> 33) % bound);
    }

  private:
    std::uint64_t state_;
};

// Pieces of text that test the cuts: plain letters and separators, accents
// precomposed and combining, a mark that composes with "=", ligatures and
// full-width forms, scripts whose letters join (Hangul jamo, Devanagari),
// prepend characters, emoji sequences and flags, and the punctuation the
// fast paths know.
constexpr std::array<std::string_view, 40> pieces = {
    "a",  "Z",          "q",      "7",  "0",       " ",      "-",      ".",      "=",      "/",
    "#",  "(",          ")",      "é",  "e\u0301", "\u0301", "\u0338", "ß",      "ﬁ",      "Ｆ",
    "ｕ", "İ",          "Σ",      "ς",  "\u1100",  "\u1161", "क",      "\u093F", "\u0600", "\u0D4E",
    "👍",  "\U0001F3FD", "\u200D", "🇫🇷", "—",       "·",      "\u00A0", "“",      "東京",   "…"};

std::string randomText(Sequence& random, std::size_t maxPieces) {
    std::string text;
    const std::size_t count = random.below(maxPieces + 1);
    for (std::size_t i = 0; i < count; ++i) {
        text += pieces[random.below(pieces.size())];
    }
    return text;
}

std::vector<std::string> generalWords(std::string_view text) {
    return TargetSearch::words(TargetSearch::fold(text));
}

TEST(SearchWordsTest, TheQuickPathsCutWordsAsTheGeneralOne) {
    Sequence random(20261214);
    SearchWords words;
    for (int i = 0; i < 4000; ++i) {
        const std::string text = randomText(random, 12);
        std::vector<std::string> plain;
        if (SearchWords::plainWords(text, plain)) {
            EXPECT_EQ(plain, generalWords(text)) << "plain: " << text;
        }
        std::vector<std::string> segmented;
        ASSERT_TRUE(words.segmentedWords(text, segmented)) << text;
        EXPECT_EQ(segmented, generalWords(text)) << "segmented: " << text;
        EXPECT_EQ(words.of(text), generalWords(text)) << text;
    }
}

TEST(SearchWordsTest, PlainNamesAndTheRest) {
    std::vector<std::string> words;
    ASSERT_TRUE(SearchWords::plainWords("Foo-Bar 2.0 — Editor", words));
    EXPECT_EQ(words, (std::vector<std::string>{"foo", "bar", "2", "0", "editor"}));
    EXPECT_FALSE(SearchWords::plainWords("Résumé", words));
    EXPECT_FALSE(SearchWords::plainWords("tab\there", words));
    SearchWords memo;
    EXPECT_EQ(memo.of("Résumé.pdf — Ｆｕｌｌ"), generalWords("Résumé.pdf — Ｆｕｌｌ"));
    // Not valid UTF-8: the general path reads it as it reads any such text.
    const std::string broken = "ab\xC3(cd";
    EXPECT_FALSE(memo.segmentedWords(broken, words));
    EXPECT_EQ(memo.of(broken), generalWords(broken));
}

TEST(SearchWordsTest, WhenOneQueryNarrowsAnother) {
    using Words = std::vector<std::string>;
    EXPECT_TRUE(queryNarrows(Words{"ter"}, Words{"term"}));
    EXPECT_TRUE(queryNarrows(Words{"term"}, Words{"term", "m"}));
    EXPECT_TRUE(queryNarrows(Words{"a", "b"}, Words{"bc", "ax"}));
    EXPECT_TRUE(queryNarrows(Words{}, Words{"x"}));
    EXPECT_FALSE(queryNarrows(Words{"term"}, Words{"ter"}));
    EXPECT_FALSE(queryNarrows(Words{"ab", "cd"}, Words{"abc", "d"}));
    EXPECT_FALSE(queryNarrows(Words{"er"}, Words{"term"}));  // not a prefix
    // A prefix that ends inside a character does not narrow: "क" is not a
    // whole character of "कि".
    EXPECT_FALSE(queryNarrows(Words{"क"}, Words{"कि"}));
}

// The property the narrowing rests on: typing a query one piece at a time,
// with now and then a piece taken back, every answer equals a search of the
// whole index for the same query.
TEST(SearchWordsTest, NarrowedSearchesEqualFreshOnes) {
    Sequence random(7);
    for (int round = 0; round < 40; ++round) {
        std::vector<TargetSearchRecord<int>> records;
        const std::size_t count = 20 + random.below(60);
        for (std::size_t i = 0; i < count; ++i) {
            TargetSearchRecord<int> record;
            // Some identities repeat, so that one per identity is kept.
            record.identity = static_cast<int>(random.below(count));
            record.targetName = randomText(random, 10);
            record.applicationName = randomText(random, 4);
            if (random.below(2) == 0) {
                record.parentPath = {randomText(random, 4)};
            }
            record.level =
                random.below(2) == 0 ? TargetSearchLevel::window : TargetSearchLevel::nested;
            record.recencyRank = static_cast<int>(random.below(10));
            record.stableRank = static_cast<int>(i);
            records.push_back(std::move(record));
        }
        const auto index = TargetSearch::prepareTargetSearchIndex(records);
        NarrowingTargetSearch<int> narrowing(index);
        std::vector<std::string_view> typed;
        for (int step = 0; step < 16; ++step) {
            if (!typed.empty() && random.below(4) == 0) {
                typed.pop_back();  // a piece taken back
            } else {
                typed.push_back(pieces[random.below(pieces.size())]);
            }
            std::string query;
            for (auto piece : typed) {
                query += piece;
            }
            std::vector<int> fresh;
            for (const auto& result : TargetSearch::searchTargets(query, index)) {
                fresh.push_back(result.record.identity);
            }
            std::vector<int> narrowed;
            for (std::size_t position : narrowing.search(query)) {
                narrowed.push_back(index.records[position].record.identity);
            }
            ASSERT_EQ(narrowed, fresh) << "round " << round << ", query \"" << query << "\"";
        }
    }
}

}  // namespace
}  // namespace vorsett
