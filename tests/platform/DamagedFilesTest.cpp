#include "platform/DamagedFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/TemporaryFolder.h"

namespace vorsett {
namespace damagedfiles_test {
namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(DamagedFilesTest, AFileIsKeptUnderTheFirstFreeNameAndNothingEarlierIsReplaced) {
    test::TemporaryFolder folder;
    const fs::path file = folder.write("settings.json", "third");
    folder.write("settings.json.damaged-1", "first");
    folder.write("settings.json.damaged-3", "second");

    EXPECT_EQ(keepDamagedFileAside(file), folder.path() / "settings.json.damaged-2");
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(readText(folder.path() / "settings.json.damaged-1"), "first");
    EXPECT_EQ(readText(folder.path() / "settings.json.damaged-2"), "third");
    EXPECT_EQ(readText(folder.path() / "settings.json.damaged-3"), "second");
}

TEST(DamagedFilesTest, ALinkIsMovedAsTheLinkAndWhatItNamesStays) {
    test::TemporaryFolder folder;
    const fs::path target = folder.write("elsewhere", "untouched");
    const fs::path link = folder.path() / "settings.json";
    fs::create_symlink(target, link);

    ASSERT_EQ(keepDamagedFileAside(link), folder.path() / "settings.json.damaged-1");
    EXPECT_TRUE(fs::is_symlink(folder.path() / "settings.json.damaged-1"));
    EXPECT_EQ(readText(target), "untouched");
}

TEST(DamagedFilesTest, AFileThatCannotBeMovedSaysWhy) {
    test::TemporaryFolder folder;
    int error = 0;
    EXPECT_EQ(keepDamagedFileAside(folder.path() / "missing.json", &error), std::nullopt);
    EXPECT_EQ(error, ENOENT);
}

TEST(FileNoticesTest, EachSentenceIsSaidOnceAndThoseBeforeTheSinkAreSaidWhenItComes) {
    FileNotices notices;
    notices.add("early");
    std::vector<std::string> said;
    notices.sayThrough([&](const std::string& sentence) { said.push_back(sentence); });
    notices.add("late");
    notices.add("early");
    EXPECT_EQ(said, (std::vector<std::string>{"early", "late"}));
    EXPECT_EQ(notices.all(), (std::vector<std::string>{"early", "late"}));

    // However many files a broken folder holds, the list stays readable.
    for (std::size_t i = 0; i < 2 * FileNotices::largestCount; ++i) {
        notices.add("file " + std::to_string(i));
    }
    EXPECT_EQ(notices.all().size(), FileNotices::largestCount);
    EXPECT_EQ(said.size(), FileNotices::largestCount);
}

}  // namespace
}  // namespace damagedfiles_test
}  // namespace vorsett
