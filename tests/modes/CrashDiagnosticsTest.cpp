#include "modes/CrashDiagnostics.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "integrations/Sha256.h"
#include "platform/Installed.h"
#include "platform/Log.h"
#include "platform/VirtualRuntime.h"
#include "support/TemporaryFolder.h"

namespace vorsett {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;

Clock::time_point at(std::int64_t seconds) {
    return Clock::time_point(std::chrono::seconds(1'700'000'000 + seconds));
}

// A valid crash payload told apart from others by `marker`.
std::string crashPayload(int marker) {
    return R"({"timeStampEnd":"2026-12-01 10:00:00","crashDiagnostics":[{"signal":11,"marker":)" +
           std::to_string(marker) + "}]}";
}

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

Clock::time_point modificationTime(const fs::path& path) {
    struct stat status {};
    ::stat(path.c_str(), &status);
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(
        std::chrono::seconds(status.st_mtim.tv_sec) +
        std::chrono::nanoseconds(status.st_mtim.tv_nsec)));
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

struct StoreWorld {
    std::shared_ptr<VirtualRuntime> runtime = std::make_shared<VirtualRuntime>();
    ScopedInstall<Runtime> installedRuntime{runtime};
    test::TemporaryFolder temporary;
    fs::path folder = temporary.path() / "vorsett" / "Diagnostics";
    std::shared_ptr<CrashDiagnostics> store = CrashDiagnostics::make(folder, nullptr);
    LogCapture log;

    void save(const std::string& json, Clock::time_point end) {
        store->didReceive({DiagnosticPayload{json, end, {}}});
        runtime->runUntilIdle();
    }
    std::vector<CrashDiagnostics::SavedFile> listed() {
        std::optional<std::vector<CrashDiagnostics::SavedFile>> files;
        store->drain();
        files = store->savedDiagnosticFiles();
        return files.value_or(std::vector<CrashDiagnostics::SavedFile>{});
    }
    int saveFailures() const {
        const std::vector<std::string> messages = log.messages("CrashDiagnostics");
        return static_cast<int>(std::count(messages.begin(), messages.end(),
                                           "Could not save crash diagnostic payload"));
    }
};

TEST(CrashDiagnosticsTest, TheSameReportDeliveredTwiceIsStoredOnceAndKeepsItsDate) {
    StoreWorld world;
    world.save(crashPayload(1), at(10));
    world.save(crashPayload(1), at(99));
    std::vector<CrashDiagnostics::SavedFile> files = world.listed();
    ASSERT_EQ(files.size(), 1U);
    EXPECT_EQ(files.front().timestamp, at(10));
    EXPECT_EQ(modificationTime(files.front().url), at(10));
    EXPECT_TRUE(world.store->reportAvailable());
    // Only the owner may read or enter them.
    struct stat status {};
    ::stat(files.front().url.c_str(), &status);
    EXPECT_EQ(status.st_mode & 0777, 0600U);
    ::stat(world.folder.c_str(), &status);
    EXPECT_EQ(status.st_mode & 0777, 0700U);
    // So is the folder the store made on the way to its own.
    ::stat(world.folder.parent_path().c_str(), &status);
    EXPECT_EQ(status.st_mode & 0777, 0700U);
}

TEST(CrashDiagnosticsTest, KeyOrderAndSpacingDoNotChangeTheName) {
    const std::string compact =
        R"({"timeStampEnd":"t","hangDiagnostics":[{"b":1,"a":{"y":2,"x":1}}]})";
    const std::string spaced =
        "{ \"hangDiagnostics\" : [ { \"a\" : { \"x\" : 1, \"y\" : 2 }, \"b\" : 1 } ],\n"
        "  \"timeStampEnd\" : \"t\" }";
    std::optional<std::string> first = CrashDiagnostics::validatedDiagnosticPayload(compact);
    std::optional<std::string> second = CrashDiagnostics::validatedDiagnosticPayload(spaced);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, R"({"hangDiagnostics":[{"a":{"x":1,"y":2},"b":1}],"timeStampEnd":"t"})");
    EXPECT_EQ(*first, *second);

    StoreWorld world;
    world.save(compact, at(1));
    world.save(spaced, at(2));
    std::vector<CrashDiagnostics::SavedFile> files = world.listed();
    ASSERT_EQ(files.size(), 1U);
    EXPECT_EQ(files.front().url.filename(), CrashDiagnostics::diagnosticFileName(*first));
    EXPECT_EQ(fileText(files.front().url), *first);
}

TEST(CrashDiagnosticsTest, OnlyValidPayloadsAreReports) {
    struct Case {
        const char* json;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"not json", false},
        {R"([{"timeStampEnd":"t","crashDiagnostics":[{}]}])", false},
        {R"({"crashDiagnostics":[{}]})", false},
        {R"({"timeStampEnd":5,"crashDiagnostics":[{}]})", false},
        {R"({"timeStampEnd":"t","crashDiagnostics":[]})", false},
        {R"({"timeStampEnd":"t","crashDiagnostics":[{}, 3]})", false},
        {R"({"timeStampEnd":"t","crashDiagnostics":{}})", false},
        // The first kind that qualifies is enough; an empty one before it is
        // passed over.
        {R"({"timeStampEnd":"t","crashDiagnostics":[],"diskWriteExceptionDiagnostics":[{}]})",
         true},
        {R"({"timeStampEnd":"t","cpuExceptionDiagnostics":[{"x":1}]})", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(CrashDiagnostics::validatedDiagnosticPayload(c.json).has_value(), c.valid);
    }
    // A report nested past any real one is refused, not walked recursively.
    const std::string deep = R"({"timeStampEnd":"t","crashDiagnostics":[{"x":)" +
                             std::string(100000, '[') + std::string(100000, ']') + "}]}";
    EXPECT_FALSE(CrashDiagnostics::validatedDiagnosticPayload(deep));
    StoreWorld world;
    world.save(cases.front().json, at(1));
    EXPECT_EQ(world.saveFailures(), 1);
    EXPECT_FALSE(world.store->reportAvailable());
    EXPECT_FALSE(fs::exists(world.folder));
}

TEST(CrashDiagnosticsTest, KeepsTheFiveNewestAndBreaksTiesByTheGreaterName) {
    StoreWorld world;
    // Markers 10 and 11 share the fifth place's date; of the two the one
    // with the greater file name counts as newer and stays.
    const std::vector<std::pair<int, std::int64_t>> saves = {{1, 50}, {2, 40}, {3, 30}, {4, 20},
                                                             {10, 5}, {11, 5}, {12, 1}};
    for (const auto& [marker, seconds] : saves) {
        world.save(crashPayload(marker), at(seconds));
    }
    auto nameOf = [](int marker) {
        return CrashDiagnostics::diagnosticFileName(
            *CrashDiagnostics::validatedDiagnosticPayload(crashPayload(marker)));
    };
    const std::string tieWinner = std::max(nameOf(10), nameOf(11));
    std::vector<std::string> expected = {nameOf(1), nameOf(2), nameOf(3), nameOf(4), tieWinner};
    std::vector<std::string> listed;
    for (const auto& file : world.listed()) {
        listed.push_back(file.url.filename().string());
    }
    EXPECT_EQ(listed, expected);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(world.folder), expected);
}

TEST(CrashDiagnosticsTest, FilesThatAreNotItsOwnAreNeitherListedNorRemoved) {
    StoreWorld world;
    fs::create_directories(world.folder);
    // A valid report under a name that is not its digest, a foreign file and
    // a report cut short.
    const std::string misnamed = "diagnostic-" + std::string(64, 'a') + ".json";
    std::ofstream(world.folder / misnamed) << crashPayload(99);
    std::ofstream(world.folder / "notes.txt") << "mine";
    const std::string whole = *CrashDiagnostics::validatedDiagnosticPayload(crashPayload(98));
    const std::string truncatedName = CrashDiagnostics::diagnosticFileName(whole);
    std::ofstream(world.folder / truncatedName) << whole.substr(0, whole.size() / 2);
    for (int marker = 1; marker <= 6; ++marker) {
        world.save(crashPayload(marker), at(marker));
    }
    EXPECT_EQ(world.listed().size(), 5U);
    EXPECT_TRUE(fs::exists(world.folder / misnamed));
    EXPECT_TRUE(fs::exists(world.folder / "notes.txt"));
    EXPECT_TRUE(fs::exists(world.folder / truncatedName));
    EXPECT_EQ(namesIn(world.folder).size(), 8U);
}

TEST(CrashDiagnosticsTest, NeverWritesThroughASymbolicLink) {
    // The folder itself is a link to another folder.
    {
        StoreWorld world;
        const fs::path elsewhere = world.temporary.path() / "elsewhere";
        fs::create_directories(elsewhere);
        fs::create_directories(world.folder.parent_path());
        fs::create_directory_symlink(elsewhere, world.folder);
        world.save(crashPayload(1), at(1));
        EXPECT_TRUE(fs::is_empty(elsewhere));
        EXPECT_EQ(world.saveFailures(), 1);
        EXPECT_FALSE(world.store->reportAvailable());
    }
    // The report's own name is a link to a file elsewhere.
    {
        StoreWorld world;
        fs::create_directories(world.folder);
        const fs::path victim = world.temporary.path() / "victim";
        std::ofstream(victim) << "untouched";
        const std::string name = CrashDiagnostics::diagnosticFileName(
            *CrashDiagnostics::validatedDiagnosticPayload(crashPayload(1)));
        fs::create_symlink(victim, world.folder / name);
        world.save(crashPayload(1), at(1));
        EXPECT_EQ(fileText(victim), "untouched");
        EXPECT_TRUE(fs::is_symlink(world.folder / name));
        EXPECT_EQ(world.saveFailures(), 1);
        EXPECT_TRUE(world.listed().empty());
    }
}

TEST(CrashDiagnosticsTest, RefreshTellsWhetherAReportIsStored) {
    StoreWorld world;
    world.store->refresh();
    world.runtime->runUntilIdle();
    EXPECT_FALSE(world.store->reportAvailable());
    world.store->didReceive({});
    world.runtime->runUntilIdle();
    EXPECT_FALSE(fs::exists(world.folder));

    fs::create_directories(world.folder);
    const std::string canonical = *CrashDiagnostics::validatedDiagnosticPayload(crashPayload(1));
    std::ofstream(world.folder / CrashDiagnostics::diagnosticFileName(canonical)) << canonical;
    auto reopened = CrashDiagnostics::make(world.folder, nullptr);
    reopened->refresh();
    world.runtime->runUntilIdle();
    EXPECT_TRUE(reopened->reportAvailable());
}

TEST(CrashDiagnosticsTest, DigestBytesAreTwoLowercaseDigitsEach) {
    Sha256Digest digest{};
    digest[0] = 0x05;
    digest[1] = 0xAB;
    digest[31] = 0x10;
    const std::vector<std::string> texts = hexByteStrings(digest);
    ASSERT_EQ(texts.size(), 32U);
    EXPECT_EQ(texts[0], "05");
    EXPECT_EQ(texts[1], "ab");
    EXPECT_EQ(texts[2], "00");
    EXPECT_EQ(texts[31], "10");
}

// Lengths on both sides of where the padding needs a second block (55, 56)
// and of a block's end (63, 64, 65, 119, 120), and bytes with the top bit set.
TEST(CrashDiagnosticsTest, Sha256DigestsMatchKnownValues) {
    struct Case {
        std::string bytes;
        std::string hex;
    };
    const std::vector<Case> cases{
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(65, 'a'), "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
        {std::string(119, 'a'), "31eba51c313a5c08226adf18d4a359cfdfd8d2e816b13f4af952f7ea6584dcfb"},
        {std::string(120, 'a'), "2f3d335432c70b580af0e8e1b3674a7c020d683aa5f73aaaedfdc55af904c21c"},
        {std::string(1000, 'a'),
         "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3"},
        {std::string("\x00\xff\x80", 3),
         "f742b965f156c10374bc23aea96e3a8aff8facd6fc079defeaa30219ad86f211"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sha256Hex(c.bytes), c.hex) << c.bytes.size() << " bytes";
    }
}

}  // namespace
}  // namespace vorsett
