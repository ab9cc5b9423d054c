#include "platform/BoundedFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "support/TemporaryFolder.h"

namespace vorsett {
namespace {

using Kind = BoundedFileFailure::Kind;

std::optional<Kind> failureKind(const std::variant<std::string, BoundedFileFailure>& result) {
    if (const auto* failure = std::get_if<BoundedFileFailure>(&result)) {
        return failure->kind;
    }
    return std::nullopt;
}

TEST(BoundedFileTest, ReadsFilesUpToTheBoundWhole) {
    test::TemporaryFolder folder;
    const std::string large(200 * 1024 + 3, 'x');  // past the first buffer
    folder.write("large", large);
    folder.write("empty", "");
    folder.write("ten", "0123456789");

    EXPECT_EQ(readBoundedFile(folder.path() / "large", large.size()), large);
    EXPECT_EQ(readBoundedFile(folder.path() / "empty", 0), "");
    EXPECT_EQ(readBoundedFile(folder.path() / "ten", 10), "0123456789");
    // Files that report no size of their own are read to their end.
    auto status = readBoundedFile("/proc/self/status", 1 << 20);
    ASSERT_TRUE(status);
    EXPECT_NE(status->find("Pid:"), std::string::npos);
}

TEST(BoundedFileTest, SaysWhyAFileIsRefused) {
    test::TemporaryFolder folder;
    folder.write("ten", "0123456789");
    ASSERT_EQ(::mkfifo((folder.path() / "pipe").c_str(), 0600), 0);

    struct Case {
        std::filesystem::path path;
        std::size_t bound;
        Kind kind;
        std::string description;
    };
    const std::vector<Case> cases{
        {folder.path() / "ten", 9, Kind::tooLarge, "it is larger than 9 bytes"},
        {folder.path() / "missing", 10, Kind::system, std::strerror(ENOENT)},
        {folder.path() / "ten" / "below", 10, Kind::system, std::strerror(ENOTDIR)},
        {folder.path(), 10, Kind::notRegularFile, "it is not a regular file"},
        // Endless or blocking sources are refused, never read.
        {"/dev/zero", 1 << 20, Kind::notRegularFile, "it is not a regular file"},
        {folder.path() / "pipe", 10, Kind::notRegularFile, "it is not a regular file"},
        // Size zero on the surface, but larger than the bound when read.
        {"/proc/self/status", 8, Kind::tooLarge, "it is larger than 8 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        auto result = readBoundedFileOrFailure(c.path, c.bound);
        ASSERT_EQ(failureKind(result), c.kind);
        EXPECT_EQ(std::get<BoundedFileFailure>(result).description(), c.description);
        EXPECT_FALSE(readBoundedFile(c.path, c.bound));
    }
}

}  // namespace
}  // namespace vorsett
