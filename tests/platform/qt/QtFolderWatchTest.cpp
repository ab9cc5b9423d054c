#include "platform/qt/QtFolderWatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/qt/QtTestApplication.h"
#include "support/TemporaryFolder.h"

namespace vorsett {
namespace {

// A folder that is made while it is watched for, and then an entry in a new
// subfolder of it, are each noticed once the changes have settled; so is an
// entry removed.
TEST(QtFolderWatchTest, NoticesEntriesOfAFolderMadeAfterTheWatchBeganAndOfItsSubfolders) {
    ensureQtApplication();
    test::TemporaryFolder home;
    const std::filesystem::path folder = home.path() / "data" / "applications";
    int notices = 0;
    QtFolderWatch watch({folder.string()}, std::chrono::milliseconds(50), [&] { ++notices; });
    const std::vector<std::string> standIn = watch.watchedFolders();
    EXPECT_EQ(standIn, std::vector<std::string>{home.path().string()});

    home.write("data/applications/first.desktop", "[Desktop Entry]\n");
    ASSERT_TRUE(processEventsUntil([&] { return notices == 1; })) << notices;
    // The folder is watched itself from now on, and the ancestor no longer.
    ASSERT_TRUE(processEventsUntil([&] {
        const std::vector<std::string> watched = watch.watchedFolders();
        return std::find(watched.begin(), watched.end(), folder.string()) != watched.end();
    }));

    std::filesystem::create_directories(folder / "vendor");
    ASSERT_TRUE(processEventsUntil([&] { return notices == 2; })) << notices;
    ASSERT_TRUE(processEventsUntil([&] {
        const std::vector<std::string> watched = watch.watchedFolders();
        return std::find(watched.begin(), watched.end(), (folder / "vendor").string()) !=
               watched.end();
    }));
    home.write("data/applications/vendor/second.desktop", "[Desktop Entry]\n");
    ASSERT_TRUE(processEventsUntil([&] { return notices == 3; })) << notices;

    std::filesystem::remove(folder / "first.desktop");
    ASSERT_TRUE(processEventsUntil([&] { return notices == 4; })) << notices;
}

}  // namespace
}  // namespace vorsett
