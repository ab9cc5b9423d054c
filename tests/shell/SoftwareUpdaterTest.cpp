#include "shell/SoftwareUpdater.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/Strings.h"
#include "support/TemporaryFolder.h"

namespace vorsett {
namespace {

namespace fs = std::filesystem;

// The place of the executable is all a check for updates has to go on: each
// kind of place gets the advice that fits it.
TEST(SoftwareUpdaterTest, TheAdviceFollowsWhereTheProgramWasInstalled) {
    test::TemporaryFolder folder;
    const fs::path build = folder.path() / "checkout" / "build";
    folder.write("checkout/build/CMakeCache.txt", "");
    const fs::path prefix = folder.path() / "local";
    folder.write("local/share/vorsett/strings/en.json", "{}");
    const fs::path copied = folder.path() / "Downloads";
    fs::create_directories(copied);
    const struct {
        fs::path executable;
        Installation kind;
        fs::path folder;
    } cases[] = {
        {build / "vorsett", Installation::buildFolder, build},
        {"/usr/bin/vorsett", Installation::systemPrefix, "/usr"},
        {prefix / "bin" / "vorsett", Installation::otherPrefix, prefix},
        // A bin folder without the program's files beside it is no install.
        {copied / "bin" / "vorsett", Installation::unknown, copied / "bin"},
        {copied / "vorsett", Installation::unknown, copied},
        {"", Installation::unknown, ""},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.executable.string());
        const InstallationPlace place = installationOf(expected.executable);
        EXPECT_EQ(place.kind, expected.kind);
        EXPECT_EQ(place.folder, expected.folder);
    }
    EXPECT_EQ(updateAdvice({Installation::buildFolder, build}),
              localizedFormat("update_check_build_folder", build.string()));
    EXPECT_EQ(updateAdvice({Installation::otherPrefix, prefix}),
              localizedFormat("update_check_other_prefix", prefix.string()));

    std::vector<std::string> told;
    SoftwareUpdater updater(
        [&](const std::string& title, const std::string& message) {
            told = {title, message};
        },
        build / "vorsett");
    updater.checkForUpdates();
    EXPECT_EQ(told, (std::vector<std::string>{localizedString("update_check_title"),
                                              updateAdvice({Installation::buildFolder, build})}));
    EXPECT_FALSE(updater.automaticallyChecksForUpdates());
}

// A folder in the advice is a line of its own: wrapped inside a sentence a
// path breaks after its first slash ("/" at a line's end, "tmp/…" below), and
// reads as two words.
TEST(SoftwareUpdaterTest, EachFolderTheAdviceNamesIsALineOfItsOwn) {
    const fs::path folder = "/tmp/vorsett-checkout/build";
    for (const auto& [place, line] : std::vector<std::pair<InstallationPlace, std::string>>{
             {{Installation::buildFolder, folder}, folder.string()},
             {{Installation::otherPrefix, "/opt/vorsett"}, "/opt/vorsett"},
             {{Installation::systemPrefix, "/usr"}, "/usr/bin"},
             {{Installation::unknown, folder}, folder.string()}}) {
        const std::string advice = updateAdvice(place);
        SCOPED_TRACE(advice);
        std::vector<std::string> lines;
        for (std::size_t from = 0; from <= advice.size();) {
            const std::size_t end = std::min(advice.find('\n', from), advice.size());
            lines.push_back(advice.substr(from, end - from));
            from = end + 1;
        }
        EXPECT_NE(std::ranges::find(lines, line), lines.end());
    }
}

}  // namespace
}  // namespace vorsett
