#include "switching/TargetSearch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorsett {
namespace {

using Record = TargetSearchRecord<int>;

Record record(int identity, std::string target, std::string application = "App",
              std::vector<std::string> parents = {},
              TargetSearchLevel level = TargetSearchLevel::window, int recency = 0,
              int stable = 0) {
    return Record{
        identity, std::move(target), std::move(application), std::move(parents), level, recency,
        stable};
}

std::vector<int> identities(const std::vector<TargetSearchResult<int>>& results) {
    std::vector<int> out;
    for (const auto& result : results) {
        out.push_back(result.record.identity);
    }
    return out;
}

std::vector<int> search(const std::string& query, const std::vector<Record>& records) {
    return identities(
        TargetSearch::searchTargets(query, TargetSearch::prepareTargetSearchIndex(records)));
}

TEST(TargetSearchTest, LevelsComeOnlyFromTheirRawValues) {
    EXPECT_EQ(targetSearchLevelFromRawValue(0), TargetSearchLevel::window);
    EXPECT_EQ(targetSearchLevelFromRawValue(1), TargetSearchLevel::nested);
    EXPECT_EQ(targetSearchLevelFromRawValue(2), std::nullopt);
    EXPECT_EQ(targetSearchLevelFromRawValue(-1), std::nullopt);
}

TEST(TargetSearchTest, FoldingAndWords) {
    struct Case {
        std::string text;
        std::vector<std::string> words;
    };
    const std::vector<Case> cases = {
        {"Foo-Bar 2.0", {"foo", "bar", "2", "0"}},
        {"Résumé", {"resume"}},
        {"Re\xCC\x81sume\xCC\x81", {"resume"}},  // decomposed accents
        {"\xEF\xBC\xB2\xEF\xBD\x85\xEF\xBD\x93\xEF\xBD\x95\xEF\xBD\x8D\xEF\xBD\x85",
         {"resume"}},                                                // full-width letters
        {"\xEF\xBD\xB6\xEF\xBE\x80", {"\xE3\x82\xAB\xE3\x82\xBF"}},  // half-width katakana
        {"STRASSE straße", {"strasse", "strasse"}},
        {"  /-- ", {}},
        {"", {}},
        {"a/b\\c_d", {"a", "b", "c", "d"}},
        {"Ⅻ twelve ½", {"ⅻ", "twelve", "½"}},  // numeric types count as numbers
        // Invisible format characters are kept, so they still part words.
        {"foo\u200Bbar", {"foo", "bar"}},
        {"soft\u00ADhyphen", {"soft", "hyphen"}},
        {"Ελληνικά", {"ελληνικα"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TargetSearch::words(TargetSearch::fold(c.text)), c.words) << c.text;
    }
}

TEST(TargetSearchTest, WordMatchQuality) {
    struct Case {
        std::string query;
        std::vector<std::string> words;
        int quality;
    };
    const std::vector<Case> cases = {
        {"ter", {"terminal"}, 1},
        {"ter", {"filter"}, 2},
        {"ter", {"filter", "terminal"}, 1},
        {"ter", {"terminal", "ter"}, 0},
        {"ter", {"ter", "terminal"}, 0},
        {"ter", {"mail"}, 3},
        {"ter", {}, 3},
        {"terminal", {"ter"}, 3},
        // Whole characters only: a consonant is not a prefix of the same
        // consonant with a vowel sign, nor is the vowel sign found inside it.
        {"क", {"कि"}, 3},
        {"क", {"खकि"}, 3},
        {"\u093F", {"कि"}, 3},
        {"क", {"किक"}, 2},
        {"कि", {"किताब"}, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TargetSearch::wordMatchQuality(c.query, c.words), c.quality) << c.query;
    }
}

TEST(TargetSearchTest, RankingOfOneRecord) {
    struct Case {
        std::string query;
        Record record;
        std::optional<std::vector<int>> scores;  // count, target quality, total, level rank
    };
    const std::vector<Case> cases = {
        {"mail inbox", record(1, "Inbox", "Mail"), std::vector{1, 0, 0, 0}},
        {"mail inbox", record(1, "Mail settings", "Notes"), std::nullopt},
        {"mai", record(1, "Draft", "Mail", {}, TargetSearchLevel::nested), std::vector{0, 0, 1, 1}},
        {"mail", record(1, "Draft", "Mail", {}, TargetSearchLevel::window),
         std::vector{0, 0, 0, 0}},
        // A word found only in the parent path admits the record but clears
        // the application-only flag.
        {"mail work", record(1, "Draft", "Mail", {"Work"}, TargetSearchLevel::nested),
         std::vector{0, 0, 0, 0}},
        {"ork", record(1, "Draft", "Mail", {"Personal", "Network"}), std::vector{0, 0, 2, 0}},
        {"draft zzz", record(1, "Draft", "Mail", {"Work"}), std::nullopt},
        {"dra ail", record(1, "Draft", "Mail"), std::vector{1, 1, 3, 0}},
    };
    for (const auto& c : cases) {
        const auto index = TargetSearch::prepareTargetSearchIndex(std::vector{c.record});
        const auto match = TargetSearch::rankPreparedRecord(
            index, 0, TargetSearch::words(TargetSearch::fold(c.query)));
        ASSERT_EQ(match.has_value(), c.scores.has_value()) << c.query;
        if (match) {
            EXPECT_EQ((std::vector{match->targetMatchCount, match->targetMatchQuality,
                                   match->totalMatchQuality, match->applicationOnlyLevelRank}),
                      *c.scores)
                << c.query;
        }
    }
}

TEST(TargetSearchTest, QueriesWithoutWordsFindNothing) {
    const std::vector<Record> records = {record(1, "Terminal"), record(2, "a - b / c")};
    for (const std::string query : {"", "   ", " - / ", "//--"}) {
        EXPECT_TRUE(search(query, records).empty()) << '"' << query << '"';
    }
}

TEST(TargetSearchTest, FoldedQueriesMatchFoldedNames) {
    const std::vector<Record> records = {record(1, "Résumé draft"), record(2, "Notes")};
    EXPECT_EQ(search("resume", records), std::vector{1});
    EXPECT_EQ(search("RÉSUMÉ", records), std::vector{1});
    EXPECT_EQ(
        search("\xEF\xBD\x92\xEF\xBD\x85\xEF\xBD\x93\xEF\xBD\x95\xEF\xBD\x8D\xEF\xBD\x85", records),
        std::vector{1});
    // Canonically equivalent spellings of one name are the same name.
    const std::vector<Record> composed = {record(3, "Caf\xC3\xA9")};
    EXPECT_EQ(search("Cafe\xCC\x81", composed), std::vector{3});
}

TEST(TargetSearchTest, MatchesEndOnWholeCharactersOfTheTitle) {
    const std::vector<Record> records = {record(1, "कि"), record(2, "कल")};
    EXPECT_EQ(search("क", records), std::vector{2});
    EXPECT_EQ(search("कि", records), std::vector{1});
}

TEST(TargetSearchTest, OnlyWidthFormsFoldBeyondCaseAndDiacritics) {
    const std::vector<Record> records = {record(1, "foo\u200Bbar"), record(2, "Chapter Ⅻ"),
                                         record(3, "½ price")};
    // A zero-width space still separates two words.
    EXPECT_TRUE(search("foobar", records).empty());
    EXPECT_EQ(search("foo bar", records), std::vector{1});
    // Roman numerals and fractions are not spelled out.
    EXPECT_TRUE(search("xii", records).empty());
    EXPECT_EQ(search("ⅻ", records), std::vector{2});
    EXPECT_TRUE(search("2 price", records).empty());
    EXPECT_EQ(search("½", records), std::vector{3});
}

TEST(TargetSearchTest, OrderOfMatches) {
    // Each pair: the first record must come before the second for "term".
    struct Case {
        const char* why;
        Record better;
        Record worse;
    };
    const std::vector<Case> cases = {
        {"more query words in the target", record(1, "term two"), record(2, "two", "term")},
        {"better target quality", record(1, "term"), record(2, "terminal")},
        {"prefix before infix", record(1, "terminal"), record(2, "midterm")},
        {"better total quality", record(1, "Window", "Term"), record(2, "Window", "Terminal")},
        {"window before nested when only the application matches",
         record(1, "x", "Term", {}, TargetSearchLevel::window),
         record(2, "x", "Term", {}, TargetSearchLevel::nested)},
        {"more recent", record(1, "term", "A", {}, TargetSearchLevel::window, 1, 9),
         record(2, "term", "A", {}, TargetSearchLevel::window, 2, 0)},
        {"stable rank", record(1, "term", "A", {}, TargetSearchLevel::window, 1, 1),
         record(2, "term", "A", {}, TargetSearchLevel::window, 1, 2)},
    };
    for (const auto& c : cases) {
        // Both input orders give the same result.
        EXPECT_EQ(search("term", {c.better, c.worse}), (std::vector{1, 2})) << c.why;
        EXPECT_EQ(search("term", {c.worse, c.better}), (std::vector{1, 2})) << c.why;
    }
    // The level does not count when the target name itself matches.
    EXPECT_EQ(search("term", {record(1, "term", "A", {}, TargetSearchLevel::nested, 0, 0),
                              record(2, "term", "A", {}, TargetSearchLevel::window, 1, 0)}),
              (std::vector{1, 2}));
    // Equal on every key: the earlier record first.
    EXPECT_EQ(search("term", {record(2, "term"), record(1, "term")}), (std::vector{2, 1}));
}

TEST(TargetSearchTest, OneResultPerIdentityTheBestRanked) {
    // The better match of identity 7 comes later in the list and replaces the first.
    EXPECT_EQ(identities(TargetSearch::searchTargets(
                  "term", TargetSearch::prepareTargetSearchIndex(std::vector{
                              record(7, "midterm"), record(8, "terminal"), record(7, "term")}))),
              (std::vector{7, 8}));
    const auto results = TargetSearch::searchTargets(
        "term", TargetSearch::prepareTargetSearchIndex(
                    std::vector{record(7, "term a", "A", {}, TargetSearchLevel::window, 3, 0),
                                record(7, "term b", "A", {}, TargetSearchLevel::window, 1, 5),
                                record(7, "term c", "A", {}, TargetSearchLevel::window, 1, 2),
                                record(7, "term d", "A", {}, TargetSearchLevel::window, 1, 2)}));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].record.targetName, "term c");
}

TEST(TargetSearchTest, EveryMatchIsReturned) {
    std::vector<Record> records;
    for (int i = 0; i < 50; ++i) {
        records.push_back(record(i, "Shell " + std::to_string(i), "Terminal", {},
                                 TargetSearchLevel::window, 50 - i, 0));
    }
    records.push_back(record(99, "Other", "Browser"));
    const auto found = search("shell", records);
    ASSERT_EQ(found.size(), 50u);
    EXPECT_EQ(found.front(), 49);
    EXPECT_EQ(found.back(), 0);
    EXPECT_TRUE(search("shell", {}).empty());
}

}  // namespace
}  // namespace vorsett
