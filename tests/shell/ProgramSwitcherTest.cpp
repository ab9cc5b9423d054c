// The switcher's services as the program assembles them, over the simulated
// desktop: what reaches the user depends on the pieces the assembly hands
// the inventory, so these cases go through ProgramSwitcher itself.

#include "shell/ProgramSwitcher.h"

#include <gtest/gtest.h>

#include "inventory/MRUStore.h"
#include "inventory/WindowTracker.h"
#include "platform/sim/SimulatedChatApplications.h"
#include "shell/ShellFakes.h"
#include "support/TrackerWorld.h"

namespace vorsett {
namespace {

struct ProgramSwitcherWorld {
    std::shared_ptr<VirtualRuntime> runtime = std::make_shared<VirtualRuntime>();
    ScopedInstall<Runtime> installedRuntime{runtime};
    std::shared_ptr<SimulatedDesktop> desktop = SimulatedDesktop::make(runtime);
    std::unique_ptr<SimulatedDesktop::Installation> ports = desktop->install();
    std::shared_ptr<AppSettings> settings =
        std::make_shared<AppSettings>(UserDefaults::makeVolatile("program-switcher-test"));
    std::unique_ptr<ProgramSwitcher> switcher;

    void start() {
        ProgramSwitcher::Dependencies dependencies;
        dependencies.settings = settings;
        dependencies.permissions = std::make_shared<test::ShellFakePermissions>();
        switcher = std::make_unique<ProgramSwitcher>(std::move(dependencies));
        switcher->startTracking();
        runtime->runUntilIdle();
        runtime->advance(0.75);
    }

    ~ProgramSwitcherWorld() {
        if (switcher) {
            switcher->stopTracking();
            runtime->runUntilIdle();
        }
    }

    std::vector<std::string> titlesOf(ProcessIdentifier process) const {
        std::vector<std::string> titles;
        for (const WindowModel& model : switcher->store()->orderedWindows()) {
            if (model.identity.processIdentifier == process) {
                titles.push_back(model.title);
            }
        }
        return titles;
    }
};

// The tracker the program makes reads the chat applications through the
// integrations: a Discord window split by server shows one target per
// server, and without the split one target that names the channel.
TEST(ProgramSwitcherTest, TheProgramsTrackerShowsADiscordWindowsServers) {
    for (const bool splits : {true, false}) {
        ProgramSwitcherWorld world;
        world.settings->defaults().set(AppSettings::Key::splitsDiscordByServer, splits);
        const ProcessIdentifier discord =
            test::addApp(*world.desktop, "Discord", std::string("com.hnc.Discord"));
        const WindowNumber window = world.desktop->addWindow(discord, test::titled("Discord"));
        SimulatedDiscord app(world.desktop, window,
                             {{"Design", "general"}, {"Games", "lobby"}, {"Reading", "books"}}, 0);
        world.start();
        const std::vector<std::string> expected =
            splits ? std::vector<std::string>{"Design - general", "Games", "Reading"}
                   : std::vector<std::string>{"general"};
        EXPECT_EQ(world.titlesOf(discord), expected) << "split: " << splits;
    }
}

}  // namespace
}  // namespace vorsett
