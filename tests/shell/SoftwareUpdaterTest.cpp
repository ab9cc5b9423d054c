#include "shell/SoftwareUpdater.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vorsett
