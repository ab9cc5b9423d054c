#include <gtest/gtest.h>

#include "control/MacWindowActivationSystem.h"
#include "integrations/ActivationRoutes.h"
#include "integrations/IntegrationWorld.h"

namespace vorsett {
namespace {

using test::IntegrationWorld;
using test::titled;

struct RouteWorld : IntegrationWorld {
    std::shared_ptr<WindowActivator> activator;

    RouteWorld() {
        settings.splitsDiscordByServer = [] { return true; };
        settings.splitsSlackByWorkspace = [] { return true; };
    }

    std::optional<WindowActivationResult> activate(const WindowModel& window) {
        if (!activator) {
            WindowActivator::Configuration configuration;
            configuration.system = std::make_shared<MacWindowActivationSystem>(
                std::make_shared<PrivateAPIBridge>(desktop->privateFunctions()->resolve()));
            activator = WindowActivator::make(withIntegrationRoutes(std::move(configuration)));
        }
        std::optional<WindowActivationResult> result;
        activator->activate(window, [&](WindowActivationResult delivered) { result = delivered; });
        runtime->runUntilIdle();
        settle();
        return result;
    }
};

TEST(ActivationRoutes, ChoosingAServerEntrySwitchesDiscordToTheServer) {
    RouteWorld world;
    ProcessIdentifier discord = world.addDiscord();
    WindowNumber window = world.desktop->addWindow(discord, titled("Discord"));
    SimulatedDiscord app(world.desktop, window, {{"Design", "general"}, {"Games", "lobby"}}, 0);
    world.desktop->setFocusDelay(discord, 0);
    world.startTracker();
    std::optional<WindowModel> games = world.windowTitled("Games");
    ASSERT_TRUE(games);
    EXPECT_EQ(world.activate(*games), WindowActivationResult::activated);
    EXPECT_EQ(world.desktop->title(window), "lobby | Games - Discord");
    EXPECT_EQ(world.windows().front().title, "Games - lobby");
}

TEST(ActivationRoutes, ChoosingAWorkspaceEntrySwitchesSlackToTheWorkspace) {
    RouteWorld world;
    ProcessIdentifier slack = world.addSlack();
    WindowNumber window = world.desktop->addWindow(slack, titled("Slack"));
    SimulatedSlack app(world.desktop, window, {{"Acme", "general"}, {"Beta", "design"}});
    world.startTracker();
    std::optional<WindowModel> beta = world.windowTitled("Beta");
    ASSERT_TRUE(beta);
    EXPECT_EQ(world.activate(*beta), WindowActivationResult::activated);
    EXPECT_EQ(world.desktop->title(window), "design - Beta - Slack");
}

}  // namespace
}  // namespace vorsett
