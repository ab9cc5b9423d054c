#include <gtest/gtest.h>

#include "platform/Text.h"
#include "support/SessionWindows.h"
#include "switching/ApplicationCatalog.h"

namespace vorsett {
namespace {

std::vector<PreparedApplication> prepared(const std::vector<std::string>& namesOf) {
    std::vector<PreparedApplication> result;
    int i = 0;
    for (const auto& name : namesOf) {
        const std::string url = "/apps/" + std::to_string(i++) + ".desktop";
        result.push_back(PreparedApplication::prepare(
            InstalledApplication(name, url, url, std::nullopt, std::nullopt, std::nullopt, {})));
    }
    return result;
}

using test::namesOf;

std::vector<std::string> search(std::string_view query, const std::vector<std::string>& list,
                                int limit = 10) {
    return namesOf(ApplicationCatalog::searchApplications(query, prepared(list), limit));
}

TEST(ApplicationCatalogSearchTest, PreparesFoldedNamesWordsAndLengths) {
    const auto app = prepared({"Visual Studio Code", "Foo-Bar 2.0", "Café Noir"});
    ASSERT_EQ(app.size(), 3u);
    EXPECT_EQ(app[0].normalizedName, "visual studio code");
    EXPECT_EQ(app[0].normalizedWords, (std::vector<std::string>{"visual", "studio", "code"}));
    EXPECT_EQ(app[0].normalizedNameLength, 18u);
    EXPECT_EQ(app[1].normalizedWords, (std::vector<std::string>{"foo", "bar", "2", "0"}));
    EXPECT_EQ(app[2].normalizedName, "cafe noir");
}

TEST(ApplicationCatalogSearchTest, RanksByTierThenLengthThenName) {
    struct Case {
        std::string query;
        std::vector<std::string> applications;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"cal",
         {"iCal Sync", "Music Calendar", "Calculator", "Calendar", "Mail"},
         {"Calendar", "Calculator", "Music Calendar", "iCal Sync"}},
        {"  cal\n", {"Calendar", "Mail"}, {"Calendar"}},
        // Exact before prefix even when the prefix match is shorter in total.
        {"term", {"Terminal", "Term"}, {"Term", "Terminal"}},
        // Equal tier and length: localized standard order of the names.
        {"beta", {"Beta 10", "beta 2a", "Beta 2"}, {"Beta 2", "beta 2a", "Beta 10"}},
        {"CAFÉ", {"Cafe"}, {"Cafe"}},
        {"cafe", {"Café"}, {"Café"}},
        // Full-width letters stay distinct in this search.
        {"\xEF\xBD\x83\xEF\xBD\x81\xEF\xBD\x86\xEF\xBD\x85", {"Cafe"}, {}},
        {"", {"Calendar"}, {}},
        // Matches are of whole characters: a consonant does not begin or
        // occur in the same consonant with a vowel sign, and two flags do not
        // contain the flag their inner halves would spell.
        {"क", {"कि", "खकि", "खक", "क"}, {"क", "खक"}},
        {"\xF0\x9F\x87\xB7\xF0\x9F\x87\xA9",
         {"\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA Trip"},
         {}},
        {" \t\n", {"Calendar"}, {}},
        {"xyz", {"Calendar"}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(search(c.query, c.applications), c.expected) << c.query;
    }
}

TEST(ApplicationCatalogSearchTest, EqualMatchesAreOrderedForTheUsersLocale) {
    {
        const ScopedCollationLocale swedish("sv_SE");
        EXPECT_EQ(search("p", {"Äpple", "Zippy"}), (std::vector<std::string>{"Zippy", "Äpple"}));
    }
    const ScopedCollationLocale english("en_US");
    EXPECT_EQ(search("p", {"Zippy", "Äpple"}), (std::vector<std::string>{"Äpple", "Zippy"}));
}

TEST(ApplicationCatalogSearchTest, CanonicallyEquivalentNamesMatch) {
    // A decomposed query finds a composed name and the other way round, with
    // diacritics kept out of the comparison altogether.
    EXPECT_EQ(search("Re\xCC\x81sume\xCC\x81", {"R\xC3\xA9sum\xC3\xA9"}),
              std::vector<std::string>{"R\xC3\xA9sum\xC3\xA9"});
    EXPECT_EQ(search("\xC3\x85ngstr\xC3\xB6m", {"A\xCC\x8Angstro\xCC\x88m"}).size(), 1u);
}

TEST(ApplicationCatalogSearchTest, KeepsTheFirstOfEqualFoldedNamesAndTheLimit) {
    const auto list = prepared({"Files", "files", "Fíles", "Files Extra"});
    const auto found = ApplicationCatalog::searchApplications("files", list, 10);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].url, "/apps/0.desktop");
    EXPECT_EQ(found[1].name, "Files Extra");

    EXPECT_EQ(search("a", {"Alpha", "Atlas", "Axe", "Ant"}, 2),
              (std::vector<std::string>{"Ant", "Axe"}));
    EXPECT_TRUE(search("a", {"Alpha"}, 0).empty());
    EXPECT_TRUE(search("a", {"Alpha"}, -3).empty());
}

TEST(ApplicationCatalogSearchTest, DefaultRootsFollowTheBaseDirectoryRules) {
    EXPECT_EQ(
        ApplicationCatalog::defaultApplicationRoots({}, "/home/ada"),
        (std::vector<std::string>{"/home/ada/.local/share/applications",
                                  "/usr/local/share/applications", "/usr/share/applications"}));
    EXPECT_EQ(ApplicationCatalog::defaultApplicationRoots(
                  {{"XDG_DATA_HOME", "/data"}, {"XDG_DATA_DIRS", "/opt/share:relative::/srv/"}},
                  "/home/ada"),
              (std::vector<std::string>{"/data/applications", "/opt/share/applications",
                                        "/srv/applications"}));
    EXPECT_EQ(ApplicationCatalog::defaultApplicationRoots({{"XDG_DATA_HOME", "rel"}}, "/h")[0],
              "/h/.local/share/applications");
}

}  // namespace
}  // namespace vorsett
