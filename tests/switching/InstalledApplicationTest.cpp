#include "switching/InstalledApplication.h"

#include <gtest/gtest.h>

#include "support/TemporaryFolder.h"

namespace vorsett {
namespace {

InstalledApplication application(std::string name, std::string url, std::string canonical,
                                 std::optional<std::string> bundle, std::optional<int32_t> pid,
                                 WindowState state = {}) {
    return InstalledApplication(std::move(name), std::move(url), std::move(canonical), std::nullopt,
                                std::move(bundle), pid, state);
}

TEST(InstalledApplicationTest, EqualityComparesNameLocationAndStateOnly) {
    const auto base = application("Files", "/apps/files.desktop", "/apps/files.desktop",
                                  "org.files", std::nullopt);
    EXPECT_EQ(base, application("Files", "/apps/files.desktop", "/elsewhere/files.desktop",
                                "other.id", 42));
    EXPECT_NE(base, application("Files 2", "/apps/files.desktop", "/apps/files.desktop",
                                "org.files", std::nullopt));
    EXPECT_NE(base, application("Files", "/apps/link.desktop", "/apps/files.desktop", "org.files",
                                std::nullopt));
    EXPECT_NE(base, application("Files", "/apps/files.desktop", "/apps/files.desktop", "org.files",
                                std::nullopt, WindowState::hidden()));
}

TEST(InstalledApplicationTest, CanonicalLocationResolvesLinksAndDots) {
    test::TemporaryFolder folder;
    const auto real = folder.write("real/files.desktop", "x");
    std::filesystem::create_directory_symlink(folder.path() / "real", folder.path() / "link");
    const std::string throughLink = (folder.path() / "link" / "files.desktop").string();
    const std::string withDot = (folder.path() / "real" / "." / "files.desktop").string();

    const InstalledApplication viaLink("Files", throughLink, std::nullopt, std::nullopt,
                                       std::nullopt, {});
    const InstalledApplication viaDot("Files", withDot, std::nullopt, std::nullopt, std::nullopt,
                                      {});
    const InstalledApplication direct("Files", real.string(), std::nullopt, std::nullopt,
                                      std::nullopt, {});
    EXPECT_EQ(viaLink.canonicalURL, real.string());
    EXPECT_EQ(viaDot.canonicalURL, real.string());
    // One bundle reached two ways is one canonical location but two values.
    EXPECT_NE(viaLink, direct);
    EXPECT_EQ(viaLink.canonicalURL, direct.canonicalURL);
    // Parts that do not exist are kept, with ".." removed.
    EXPECT_EQ(canonicalFileURL((folder.path() / "link" / "gone" / ".." / "x.desktop").string()),
              (folder.path() / "real" / "x.desktop").string());
}

}  // namespace
}  // namespace vorsett
