// Replacing a file in one step, through the symbolic links a user keeps
// dotfiles with.

#include "platform/FileReplacement.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <sstream>

#include "support/TemporaryFolder.h"

namespace vorsett {
namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::size_t entriesIn(const fs::path& folder) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(FileReplacement, ALinkStaysALinkAndTheFileItLeadsToIsReplaced) {
    struct Case {
        const char* name;
        // Makes `home/settings.json` lead to `dotfiles/settings.json`.
        std::function<void(const fs::path& home, const fs::path& dotfiles)> link;
    };
    const std::vector<Case> cases = {
        {"absolute",
         [](const fs::path& home, const fs::path& dotfiles) {
             fs::create_symlink(dotfiles / "settings.json", home / "settings.json");
         }},
        {"relative",
         [](const fs::path& home, const fs::path&) {
             fs::create_symlink("../dotfiles/settings.json", home / "settings.json");
         }},
        // A link to a link elsewhere, each relative to its own folder.
        {"chain",
         [](const fs::path& home, const fs::path& dotfiles) {
             fs::create_directories(home / "links");
             fs::create_symlink("../../dotfiles/settings.json", home / "links" / "settings.json");
             fs::create_symlink("links/settings.json", home / "settings.json");
             (void)dotfiles;
         }},
    };
    for (const bool targetExists : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (targetExists ? "" : ", dangling"));
            test::TemporaryFolder root;
            const fs::path home = root.path() / "home";
            const fs::path dotfiles = root.path() / "dotfiles";
            fs::create_directories(home);
            fs::create_directories(dotfiles);
            if (targetExists) {
                std::ofstream(dotfiles / "settings.json") << "old";
            }
            c.link(home, dotfiles);

            EXPECT_EQ(replaceFileAtomically(home / "settings.json", "new"), std::nullopt);
            EXPECT_TRUE(fs::is_symlink(fs::symlink_status(home / "settings.json")));
            EXPECT_EQ(readText(dotfiles / "settings.json"), "new");
            EXPECT_EQ(entriesIn(dotfiles), 1u) << "no temporary file is left";
        }
    }
}

TEST(FileReplacement, APlainFileIsReplacedAndAFailureSaysWhyAndLeavesNothing) {
    test::TemporaryFolder root;
    const fs::path file = root.path() / "settings.json";
    std::ofstream(file) << "old";
    EXPECT_EQ(replaceFileAtomically(file, "new"), std::nullopt);
    EXPECT_EQ(readText(file), "new");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));

    // A link that leads back to itself is followed no further.
    const fs::path loop = root.path() / "loop.json";
    fs::create_symlink("loop.json", loop);
    EXPECT_EQ(replaceFileAtomically(loop, "new"), ELOOP);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(loop)));

    // A folder that is a plain file.
    std::ofstream(root.path() / "blocked") << "not a folder";
    EXPECT_EQ(replaceFileAtomically(root.path() / "blocked" / "settings.json", "new"), ENOTDIR);
    EXPECT_EQ(entriesIn(root.path()), 3u);
}

// What the user set of a file outlives its replacement; a new file gets the
// permissions asked for, as far as the creation mask allows; a name as long
// as the folder allows is replaced like any other, its temporary name cut
// short to fit.
TEST(FileReplacement, TheReplacedFileKeepsItsPermissionsAndALongNameFits) {
    test::TemporaryFolder root;
    const fs::path shared = root.path() / "shared.txt";
    const fs::path secret = root.path() / "secret.txt";
    std::ofstream(shared) << "old";
    std::ofstream(secret) << "old";
    fs::permissions(shared, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::others_read);
    fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(replaceFileAtomically(shared, "new"), std::nullopt);
    EXPECT_EQ(replaceFileAtomically(secret, "new", 0644), std::nullopt);
    EXPECT_EQ(fs::status(shared).permissions(), fs::perms::owner_read | fs::perms::owner_write |
                                                    fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(fs::status(secret).permissions(), fs::perms::owner_read | fs::perms::owner_write);

    const mode_t mask = ::umask(0022);
    EXPECT_EQ(replaceFileAtomically(root.path() / "new.txt", "new", 0666), std::nullopt);
    ::umask(mask);
    EXPECT_EQ(fs::status(root.path() / "new.txt").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);

    // 255 bytes, the limit of a name here; and one ending in a character of
    // several bytes where the temporary name is cut.
    for (const std::string& name :
         {std::string(255, 'n'),
          std::string(240, 'n') + "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"}) {
        SCOPED_TRACE(name.size());
        EXPECT_EQ(replaceFileAtomically(root.path() / name, "first"), std::nullopt);
        EXPECT_EQ(replaceFileAtomically(root.path() / name, "second"), std::nullopt);
        EXPECT_EQ(readText(root.path() / name), "second");
    }
    EXPECT_EQ(entriesIn(root.path()), 5u) << "no temporary file is left";
}

}  // namespace
}  // namespace vorsett
