// Relaunching: the notes left for the new instance, and the new process
// started with the same arguments (a small stand-in program records them).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/Installed.h"
#include "platform/ThreadRuntime.h"
#include "platform/UserDefaults.h"
#include "platform/VirtualRuntime.h"
#include "shell/ApplicationCoordinator.h"
#include "shell/ReplacementLaunch.h"
#include "support/RuntimeHarness.h"
#include "support/TemporaryFolder.h"

namespace vorsett {
namespace {

using Destination = AppSettings::RelaunchDestination;
using test::TemporaryFolder;

struct CoordinatorWorld {
    std::shared_ptr<VirtualRuntime> runtime = std::make_shared<VirtualRuntime>();
    ScopedInstall<Runtime> installed{runtime};
    std::shared_ptr<UserDefaults> defaults = UserDefaults::makeVolatile("relaunch");
    std::shared_ptr<AppSettings> settings = std::make_shared<AppSettings>(defaults);
    std::optional<std::string> launchError;
    std::vector<std::string> events;
    std::shared_ptr<ApplicationCoordinator> coordinator = ApplicationCoordinator::make(
        settings, nullptr,
        [this](ApplicationCoordinator::Completion done) {
            events.push_back("launch");
            done(launchError);
        },
        [this] { events.push_back("terminate"); });

    bool flag(std::string_view key) const { return defaults->boolForKey(key); }
};

TEST(ApplicationCoordinator, ASuccessfulRelaunchLeavesTheNoteAndThenTerminates) {
    CoordinatorWorld world;
    world.coordinator->relaunch(Destination::settings, [&](std::optional<std::string> error) {
        world.events.push_back(error ? "completion " + *error : "completion");
    });
    EXPECT_TRUE(world.flag(AppSettings::Key::settingsRelaunchPending));
    EXPECT_EQ(world.events, std::vector<std::string>{"launch"})
        << "the outcome waits for the main queue";
    world.runtime->runUntilIdle();
    EXPECT_EQ(world.events, (std::vector<std::string>{"launch", "completion", "terminate"}));
    EXPECT_TRUE(world.flag(AppSettings::Key::settingsRelaunchPending)) << "for the new instance";
    EXPECT_FALSE(world.flag(AppSettings::Key::welcomeRelaunchPending));
}

TEST(ApplicationCoordinator, AFailedLaunchTakesTheNoteBackAndKeepsRunning) {
    CoordinatorWorld world;
    world.launchError = "no such program";
    world.coordinator->relaunch(Destination::welcome, [&](std::optional<std::string> error) {
        world.events.push_back(error ? "completion " + *error : "completion");
    });
    world.runtime->runUntilIdle();
    EXPECT_EQ(world.events, (std::vector<std::string>{"launch", "completion no such program"}));
    EXPECT_FALSE(world.flag(AppSettings::Key::welcomeRelaunchPending));
    EXPECT_FALSE(world.flag(AppSettings::Key::settingsRelaunchPending));
}

TEST(ApplicationCoordinator, AGoneCoordinatorNeitherCompletesNorTerminates) {
    CoordinatorWorld world;
    bool completed = false;
    world.coordinator->relaunch(Destination::settings,
                                [&](std::optional<std::string>) { completed = true; });
    world.coordinator.reset();
    world.runtime->runUntilIdle();
    EXPECT_FALSE(completed);
    EXPECT_EQ(world.events, std::vector<std::string>{"launch"});
}

// A stand-in for the program: writes its arguments, one per line, and the
// replacement marker to the file named by its first argument.
std::filesystem::path writeStandIn(const TemporaryFolder& folder) {
    std::filesystem::path script = folder.write(
        "stand-in.sh",
        "#!/bin/sh\nout=\"$1\"\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out.tmp\"\n"
        "printf 'marker=%s\\n' \"$VORSETT_REPLACING_INSTANCE\" >> \"$out.tmp\"\n"
        "mv \"$out.tmp\" \"$out\"\n");
    ::chmod(script.c_str(), 0755);
    return script;
}

TEST(ReplacementLaunch, StartsTheSameProgramWithTheSameArgumentsAndTheMarker) {
    TemporaryFolder folder;
    const std::filesystem::path standIn = writeStandIn(folder);
    const std::filesystem::path output = folder.path() / "arguments.txt";
    ASSERT_EQ(spawnReplacement(
                  {standIn, {"vorsett", output.string(), "--simulated-desktop", "two words"}}),
              std::nullopt);
    // The stand-in runs on its own; wait (bounded) for its file to appear.
    test::ThreadHarness harness;
    ASSERT_TRUE(harness.runtime->runMainUntil([&] { return std::filesystem::exists(output); }, 60));
    std::ifstream file(output);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str(), output.string() + "\n--simulated-desktop\ntwo words\nmarker=" +
                              std::to_string(::getpid()) + "\n");
}

TEST(ReplacementLaunch, AProgramThatCannotRunIsAnError) {
    TemporaryFolder folder;
    const std::filesystem::path notExecutable = folder.write("plain.txt", "text");
    EXPECT_TRUE(spawnReplacement({notExecutable, {"vorsett"}}).has_value());
    EXPECT_TRUE(spawnReplacement({folder.path() / "missing", {"vorsett"}}).has_value());
    EXPECT_TRUE(spawnReplacement({"", {"vorsett"}}).has_value());
}

}  // namespace
}  // namespace vorsett
