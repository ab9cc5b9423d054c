// Private folders: made 0700 level by level, refused when they are links or
// not folders, closed to others when they were open, and scratch folders that
// go with their owner.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "platform/PrivateDirectory.h"
#include "support/TemporaryFolder.h"

namespace vorsett {
namespace {

namespace fs = std::filesystem;

mode_t permissionsOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

TEST(PrivateDirectory, EveryMissingFolderOnTheWayIsMadePrivateAndExistingOnesAreLeftAlone) {
    test::TemporaryFolder base;
    fs::create_directory(base.path() / "shared");
    ::chmod((base.path() / "shared").c_str(), 0755);
    const fs::path deep = base.path() / "shared" / "data" / "vorsett" / "Diagnostics";

    EXPECT_EQ(createPrivateDirectories(deep), std::nullopt);
    EXPECT_EQ(permissionsOf(base.path() / "shared"), 0755u);
    EXPECT_EQ(permissionsOf(base.path() / "shared" / "data"), 0700u);
    EXPECT_EQ(permissionsOf(base.path() / "shared" / "data" / "vorsett"), 0700u);
    EXPECT_EQ(permissionsOf(deep), 0700u);
    // Again: nothing to do, no error.
    EXPECT_EQ(createPrivateDirectories(deep), std::nullopt);

    base.write("file", "x");
    EXPECT_TRUE(createPrivateDirectories(base.path() / "file" / "below").has_value());
}

TEST(PrivateDirectory, AUsersFolderIsClosedToOthersAndALinkOrFileIsRefused) {
    test::TemporaryFolder base;
    const fs::path open = base.path() / "open";
    fs::create_directory(open);
    ::chmod(open.c_str(), 0777);
    EXPECT_EQ(ensurePrivateUserDirectory(open), std::nullopt);
    EXPECT_EQ(permissionsOf(open), 0700u);

    const fs::path fresh = base.path() / "a" / "b";
    EXPECT_EQ(ensurePrivateUserDirectory(fresh), std::nullopt);
    EXPECT_EQ(permissionsOf(fresh), 0700u);

    // Someone else's folder behind a link must never become ours.
    const fs::path link = base.path() / "link";
    fs::create_directory_symlink(open, link);
    EXPECT_TRUE(ensurePrivateUserDirectory(link).has_value());
    base.write("plain", "x");
    EXPECT_TRUE(ensurePrivateUserDirectory(base.path() / "plain").has_value());
}

TEST(PrivateDirectory, AScratchFolderIsPrivateAndGoesWithItsOwner) {
    fs::path path;
    {
        std::optional<TemporaryPrivateDirectory> scratch =
            TemporaryPrivateDirectory::make("vorsett-test-");
        ASSERT_TRUE(scratch);
        path = scratch->path();
        EXPECT_EQ(permissionsOf(path), 0700u);
        EXPECT_EQ(path.filename().string().rfind("vorsett-test-", 0), 0u);
        fs::create_directories(path / "autostart");
        TemporaryPrivateDirectory moved = std::move(*scratch);
        scratch.reset();
        EXPECT_TRUE(fs::exists(path)) << "moving it does not remove it";
    }
    EXPECT_FALSE(fs::exists(path));
}

}  // namespace
}  // namespace vorsett
