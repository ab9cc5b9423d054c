#include "windows/SwitchStatistics.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/DamagedFiles.h"
#include "platform/Strings.h"
#include "platform/VirtualRuntime.h"
#include "support/TemporaryFolder.h"
#include "windows/SwitchStatisticsStore.h"

namespace vorsett {
namespace switchstatistics_test {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();

SwitchRecord recordOf(std::optional<std::string> bundle, bool beyond, bool search) {
    return SwitchRecord{std::move(bundle), beyond, search};
}

std::string readText(const fs::path& path) {
    std::ifstream stream(path);
    std::stringstream text;
    text << stream.rdbuf();
    return text.str();
}

TEST(SwitchStatisticsTest, CountsEachFlagAndTheApplicationOfARecord) {
    SwitchStatistics statistics;
    statistics.record(recordOf("com.apple.Safari", false, false));
    statistics.record(recordOf("com.apple.Safari", true, true));
    // Without an identifier only the counters move; the empty identifier is
    // an identifier like any other.
    statistics.record(recordOf(std::nullopt, true, false));
    statistics.record(recordOf("", false, true));

    EXPECT_EQ(statistics.total, 4);
    EXPECT_EQ(statistics.beyondCommandTab, 2);
    EXPECT_EQ(statistics.fromSearch, 2);
    EXPECT_EQ(statistics.countsByBundleIdentifier,
              (std::map<std::string, std::int64_t>{{"", 1}, {"com.apple.Safari", 2}}));
}

TEST(SwitchStatisticsTest, CountersAtTheLargestValueStayThere) {
    SwitchStatistics statistics{largest, largest, largest, {{"a", largest}}};
    statistics.record(recordOf("a", true, true));
    EXPECT_EQ(statistics, (SwitchStatistics{largest, largest, largest, {{"a", largest}}}));
}

TEST(SwitchStatisticsTest, TopApplicationsByCountThenIdentifierWithinTheLimit) {
    SwitchStatistics statistics;
    statistics.countsByBundleIdentifier = {{"b", 2}, {"a", 2}, {"c", 5}, {"B", 2}};
    using List = std::vector<std::pair<std::string, std::int64_t>>;
    // Uppercase sorts before lowercase: code-point order, not a folded one.
    EXPECT_EQ(statistics.topApplications(5), (List{{"c", 5}, {"B", 2}, {"a", 2}, {"b", 2}}));
    EXPECT_EQ(statistics.topApplications(1), (List{{"c", 5}}));
    EXPECT_EQ(statistics.topApplications(0), List{});
}

TEST(SwitchStatisticsTest, DecodesOnlyCompleteDocumentsWithSixtyFourBitIntegers) {
    struct Case {
        const char* text;
        bool decodes;
    };
    const Case cases[] = {
        {R"({"total":3,"beyondCommandTab":1,"fromSearch":0,"countsByBundleIdentifier":{"a":3}})",
         true},
        // Order does not matter and unknown members are ignored.
        {R"({"extra":[1],"countsByBundleIdentifier":{},"fromSearch":0,"beyondCommandTab":0,"total":0})",
         true},
        {R"({"total":3,"beyondCommandTab":1,"countsByBundleIdentifier":{}})", false},
        {R"({"total":"3","beyondCommandTab":1,"fromSearch":0,"countsByBundleIdentifier":{}})",
         false},
        {R"({"total":1.5,"beyondCommandTab":1,"fromSearch":0,"countsByBundleIdentifier":{}})",
         false},
        {R"({"total":9223372036854775808,"beyondCommandTab":1,"fromSearch":0,"countsByBundleIdentifier":{}})",
         false},
        {R"({"total":1,"beyondCommandTab":1,"fromSearch":0,"countsByBundleIdentifier":{"a":"x"}})",
         false},
        {R"({"total":1,"beyondCommandTab":1,"fromSearch":0,"countsByBundleIdentifier":[]})", false},
        {"[]", false},
        {"not json", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SwitchStatistics::decode(c.text).has_value(), c.decodes) << c.text;
    }
    EXPECT_EQ(
        SwitchStatistics::decode(
            R"({"total":9223372036854775807,"beyondCommandTab":-1,"fromSearch":0,"countsByBundleIdentifier":{}})")
            ->total,
        largest);
}

class SwitchStatisticsStoreTest : public ::testing::Test {
  protected:
    fs::path file() const { return folder.path() / "data" / "vorsett" / "statistics.json"; }

    std::shared_ptr<VirtualRuntime> runtime = std::make_shared<VirtualRuntime>();
    ScopedInstall<Runtime> installRuntime{runtime};
    test::TemporaryFolder folder;
};

TEST_F(SwitchStatisticsStoreTest, FirstSwitchWritesTheFileInItsFormat) {
    SwitchStatisticsStore store(file());
    store.record(recordOf("com.apple.Safari", false, false));
    // Nothing is written on the caller's thread.
    EXPECT_FALSE(fs::exists(file()));
    runtime->runUntilIdle();

    EXPECT_EQ(
        readText(file()),
        R"({"total":1,"beyondCommandTab":0,"fromSearch":0,"countsByBundleIdentifier":{"com.apple.Safari":1}})");
}

TEST_F(SwitchStatisticsStoreTest, LoadsTheFileAndDropsUnknownMembersAtTheNextWrite) {
    folder.write(
        file().lexically_relative(folder.path()),
        R"({"total":7,"beyondCommandTab":2,"fromSearch":1,"extra":true,"countsByBundleIdentifier":{"a":7}})");
    SwitchStatisticsStore store(file());
    EXPECT_EQ(store.statistics(), (SwitchStatistics{7, 2, 1, {{"a", 7}}}));

    store.record(recordOf("a", true, false));
    store.drain();
    auto written = nlohmann::json::parse(readText(file()));
    EXPECT_FALSE(written.contains("extra"));
    EXPECT_EQ(SwitchStatistics::decode(written.dump()), (SwitchStatistics{8, 3, 1, {{"a", 8}}}));
}

TEST_F(SwitchStatisticsStoreTest, AFileThatDoesNotDecodeIsKeptAsideAndCountingStartsAfresh) {
    const std::string damaged =
        R"({"total":40,"beyondCommandTab":3,"countsByBundleIdentifier":{"a":40}})";
    folder.write(file().lexically_relative(folder.path()), damaged);
    // An earlier damaged copy is not overwritten either.
    fs::path first = file();
    first += ".damaged-1";
    folder.write(first.lexically_relative(folder.path()), "older");

    SwitchStatisticsStore store(file());
    EXPECT_EQ(store.statistics(), SwitchStatistics{});
    store.record(recordOf("b", false, false));
    store.drain();

    fs::path second = file();
    second += ".damaged-2";
    EXPECT_EQ(readText(first), "older");
    EXPECT_EQ(readText(second), damaged);
    EXPECT_EQ(SwitchStatistics::decode(readText(file())), (SwitchStatistics{1, 0, 0, {{"b", 1}}}));
}

TEST_F(SwitchStatisticsStoreTest, AFileTooLargeOrNotRegularIsKeptAsideAndSaid) {
    // A file past the reader's limit (sparse, so it costs no disk) and a
    // pipe, which must never be opened for reading: either would otherwise
    // be replaced by the next switch.
    const auto oversized = [](const fs::path& path) {
        std::ofstream(path) << R"({"total":5,"beyondCommandTab":0,"fromSearch":0,)"
                               R"("countsByBundleIdentifier":{"a":5}})";
        fs::resize_file(path, 16 * 1024 * 1024 + 1);
    };
    const auto pipe = [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); };
    for (const auto& make : std::vector<std::function<void(const fs::path&)>>{oversized, pipe}) {
        test::TemporaryFolder data;
        const fs::path path = data.path() / "statistics.json";
        make(path);
        const fs::file_type type = fs::status(path).type();
        const std::size_t noticesBefore = FileNotices::shared().all().size();

        SwitchStatisticsStore store(path);
        store.record(recordOf("b", false, false));
        store.drain();

        fs::path keptAs = path;
        keptAs += ".damaged-1";
        EXPECT_EQ(fs::status(keptAs).type(), type);
        EXPECT_EQ(SwitchStatistics::decode(readText(path)),
                  (SwitchStatistics{1, 0, 0, {{"b", 1}}}));
        const std::vector<std::string> notices = FileNotices::shared().all();
        ASSERT_EQ(notices.size(), noticesBefore + 1);
        EXPECT_NE(notices.back().find(path.string()), std::string::npos) << notices.back();
        EXPECT_NE(notices.back().find("statistics.json.damaged-1"), std::string::npos);
    }
}

TEST_F(SwitchStatisticsStoreTest, AFileThatCannotBeReadIsLeftAsItIsWhileCountingGoesOn) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
    };
    std::vector<Case> cases = {
        // A link that leads back to itself cannot be opened by anyone.
        {"a link loop", [](const fs::path& path) { fs::create_symlink(path.filename(), path); }},
    };
    if (::geteuid() != 0) {  // the superuser reads it anyway
        cases.push_back({"no permission", [](const fs::path& path) {
                             std::ofstream(path)
                                 << R"({"total":5,"beyondCommandTab":0,)"
                                    R"("fromSearch":0,"countsByBundleIdentifier":{}})";
                             fs::permissions(path, fs::perms::none);
                         }});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TemporaryFolder data;
        const fs::path path = data.path() / "statistics.json";
        c.make(path);
        const auto before = fs::symlink_status(path);
        const auto size = fs::is_regular_file(before) ? fs::file_size(path) : 0;

        SwitchStatisticsStore store(path);
        store.record(recordOf("b", false, false));
        store.record(recordOf("b", true, false));
        store.drain();

        EXPECT_EQ(store.statistics(), (SwitchStatistics{2, 1, 0, {{"b", 2}}}));
        const auto after = fs::symlink_status(path);
        EXPECT_EQ(after.type(), before.type());
        EXPECT_EQ(after.permissions(), before.permissions());
        if (fs::is_regular_file(after)) {
            EXPECT_EQ(fs::file_size(path), size);
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(data.path()), fs::directory_iterator()), 1);
        const std::vector<std::string> notices = FileNotices::shared().all();
        ASSERT_FALSE(notices.empty());
        EXPECT_NE(notices.back().find(path.string()), std::string::npos) << notices.back();
    }
}

TEST_F(SwitchStatisticsStoreTest, AMissingFileStartsFromZeroAndMovesNothing) {
    SwitchStatisticsStore store(file());
    EXPECT_EQ(store.statistics(), SwitchStatistics{});
    EXPECT_FALSE(fs::exists(file().parent_path()));
}

TEST_F(SwitchStatisticsStoreTest, AnUnwritableFolderKeepsTheCountersRising) {
    // A plain file where the folder should be: the folder cannot be made.
    folder.write("blocked", "not a folder");
    const fs::path path = folder.path() / "blocked" / "statistics.json";
    const std::size_t noticesBefore = FileNotices::shared().all().size();
    SwitchStatisticsStore store(path);
    store.record(recordOf("a", false, false));
    store.record(recordOf("a", false, true));
    store.drain();
    EXPECT_EQ(store.statistics(), (SwitchStatistics{2, 0, 1, {{"a", 2}}}));
    EXPECT_FALSE(fs::exists(path));
    // The user is told, once for both failed writes.
    const std::vector<std::string> notices = FileNotices::shared().all();
    ASSERT_EQ(notices.size(), noticesBefore + 1);
    EXPECT_NE(notices.back().find(path.string()), std::string::npos) << notices.back();
    EXPECT_EQ(notices.back(), localizedFormat("statistics_file_unwritable", path.string(),
                                              std::string(std::strerror(ENOTDIR))));
}

TEST_F(SwitchStatisticsStoreTest, DrainingLeavesTheLastRecordedSwitchOnDisk) {
    {
        SwitchStatisticsStore store(file());
        for (int i = 0; i < 3; ++i) {
            store.record(recordOf("a", i == 2, false));
        }
        store.drain();
    }
    // The next run of the program reads what the last one recorded.
    SwitchStatisticsStore next(file());
    EXPECT_EQ(next.statistics(), (SwitchStatistics{3, 1, 0, {{"a", 3}}}));
}

}  // namespace
}  // namespace switchstatistics_test
}  // namespace vorsett
