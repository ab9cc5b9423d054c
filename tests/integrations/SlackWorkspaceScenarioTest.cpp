#include <gtest/gtest.h>

#include "integrations/IntegrationWorld.h"
#include "integrations/SlackWorkspaceIconStore.h"
#include "integrations/SlackWorkspaceMenu.h"
#include "platform/Log.h"
#include "support/TemporaryFolder.h"

namespace vorsett {
namespace {

using test::IntegrationWorld;
using test::titled;

struct SlackWorld : IntegrationWorld {
    ProcessIdentifier slack = addSlack();
    WindowNumber window = desktop->addWindow(slack, titled("Slack"));
    SimulatedSlack app{desktop, window, {{"Acme", "general"}, {"Beta", "design"}, {"Core", "ops"}}};

    explicit SlackWorld(bool splits = true) {
        settings.splitsSlackByWorkspace = [splits] { return splits; };
    }
};

TEST(SlackWorkspaceScenario, ASlackWindowShowsOneTargetPerWorkspaceWhenSplit) {
    SlackWorld world;
    world.startTracker();
    EXPECT_EQ(world.titlesOf(world.slack),
              (std::vector<std::string>{"Acme - general", "Beta", "Core"}));

    SlackWorld unsplit(false);
    unsplit.startTracker();
    EXPECT_EQ(unsplit.titlesOf(unsplit.slack), std::vector<std::string>{"general - Acme - Slack"});
}

TEST(SlackWorkspaceScenario, AFailedFirstReadIsRetriedOnceTwoSecondsLater) {
    SlackWorld world;
    LogCapture log;
    const AXElement application = world.desktop->applicationElement(world.slack);
    world.desktop->failAttribute(application, "AXMenuBar", AXError::cannotComplete);
    world.startTracker();
    EXPECT_TRUE(log.contains("Slack workspace menu read failed for process " +
                             std::to_string(world.slack) + ", kept cached false"));
    EXPECT_EQ(world.titlesOf(world.slack), std::vector<std::string>{"general - Acme - Slack"});

    world.desktop->clearFailure(application, "AXMenuBar");
    world.runtime->advance(1.0);
    EXPECT_EQ(world.titlesOf(world.slack).size(), 1u) << "no retry before two seconds";
    world.runtime->advance(1.5);
    EXPECT_EQ(world.titlesOf(world.slack),
              (std::vector<std::string>{"Acme - general", "Beta", "Core"}));
}

TEST(SlackWorkspaceScenario, AFailedReadWithAMenuCachedKeepsItAndIsNotRetried) {
    SlackWorld world;
    world.startTracker();
    LogCapture log;
    world.desktop->failAttribute(world.desktop->applicationElement(world.slack), "AXMenuBar",
                                 AXError::cannotComplete);
    world.desktop->activate(world.slack);
    world.runtime->advance(3.0);
    EXPECT_TRUE(log.contains("kept cached true"));
    std::size_t failures = 0;
    for (const std::string& message : log.messages("WindowTracker")) {
        failures += message.find("Slack workspace menu read failed") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(failures, 1u) << "no retry";
    EXPECT_EQ(world.titlesOf(world.slack).size(), 3u);
}

TEST(SlackWorkspaceScenario, SwitchingWorkspaceInsideSlackMovesItsEntryToTheFront) {
    SlackWorld world;
    ProcessIdentifier other = test::addApp(*world.desktop, "Editor");
    WindowNumber editor = world.desktop->addWindow(other, titled("notes.txt", 300));
    world.desktop->focus(editor);
    world.desktop->focus(world.window);
    world.startTracker();
    ASSERT_EQ(world.titles(),
              (std::vector<std::string>{"Acme - general", "notes.txt", "Beta", "Core"}));

    world.app.showWorkspace("Beta");
    world.settle();
    const WindowModel front = world.windows().front();
    EXPECT_EQ(front.identity.accessibilityIdentifier, slackWorkspaceIdentifier("Beta"));
    EXPECT_EQ(front.title, "Beta - design");
    // The channel last seen in Acme titles its entry now.
    EXPECT_TRUE(world.has("Acme - general"));
}

TEST(SlackWorkspaceScenario, PressingAFreshMenuItemShowsTheWorkspace) {
    SlackWorld world;
    world.startTracker();
    std::optional<WindowModel> core = world.windowTitled("Core");
    ASSERT_TRUE(core);
    EXPECT_TRUE(pressFreshMenuItem(*core));
    world.settle();
    EXPECT_EQ(world.desktop->title(world.window), "ops - Core - Slack");
    EXPECT_EQ(world.windows().front().title, "Core - ops");

    // A workspace that left the menu has no item to press.
    WindowModel gone = *core;
    gone.identity.accessibilityIdentifier = slackWorkspaceIdentifier("Gone");
    EXPECT_FALSE(pressFreshMenuItem(gone));
}

TEST(SlackWorkspaceScenario, TurningSplittingOffEmptiesTheSlackCaches) {
    SlackWorld world;
    bool splits = true;
    world.settings.splitsSlackByWorkspace = [&splits] { return splits; };
    world.startTracker();
    ASSERT_EQ(world.titlesOf(world.slack).size(), 3u);
    splits = false;
    world.tracker->invalidateInventory();
    world.settle();
    EXPECT_FALSE(world.read(
        [&](WindowTracker&) { return world.integrations->hasSlackWorkspaceMenu(world.slack); }));
    EXPECT_EQ(world.titlesOf(world.slack), std::vector<std::string>{"general - Acme - Slack"});
}

class SizeDecoder : public ImageDataDecoder {
  public:
    std::shared_ptr<const Image> decode(std::string_view bytes) override {
        if (bytes != "icon") {
            return nullptr;
        }
        return std::make_shared<const Image>(44, 44, std::vector<uint32_t>{});
    }
};

TEST(SlackWorkspaceScenario, WorkspaceIconsArriveAfterTheirDownload) {
    SlackWorld world;
    bool showsIcons = true;
    world.settings.showsSlackWorkspaceIcons = [&showsIcons] { return showsIcons; };
    test::TemporaryFolder home;
    home.write(
        "Slack/storage/root-state.json",
        R"({"workspaces": {"T1": {"name": "Beta", "icon": {"image_88": "https://a.slack-edge.com/beta.png"}}}})");
    std::vector<SlackWorkspaceIconStore::FetchCompletion> fetches;
    ApplicationIntegrations::Configuration configuration;
    configuration.slackIconSource =
        [&](const TrackerIntegrationHost& host) -> SlackWorkspaceIconSource {
        SlackWorkspaceIconStore::Configuration store;
        store.rootStateFiles = {home.path() / "Slack/storage/root-state.json"};
        store.cacheDirectory = home.path() / "cache";
        store.queue = host.queue;
        store.fetch = [&](const std::string&, SlackWorkspaceIconStore::FetchCompletion completion) {
            fetches.push_back(std::move(completion));
        };
        store.decoder = std::make_shared<SizeDecoder>();
        auto icons = SlackWorkspaceIconStore::make(std::move(store));
        return [icons](const std::vector<std::string>& names, std::function<void()> update) {
            return icons->icons(names, std::move(update));
        };
    };
    world.startTracker(std::move(configuration));
    ASSERT_EQ(fetches.size(), 1u);
    EXPECT_FALSE(world.windowTitled("Beta")->workspaceIcon);

    fetches[0](std::string("icon"));
    world.settle();
    ASSERT_TRUE(world.windowTitled("Beta")->workspaceIcon);
    EXPECT_EQ(world.windowTitled("Beta")->workspaceIcon->pixelWidth(), 44);
    EXPECT_FALSE(world.windowTitled("Acme - general")->workspaceIcon);

    showsIcons = false;
    world.desktop->activate(world.slack);
    world.settle();
    EXPECT_FALSE(world.windowTitled("Beta")->workspaceIcon) << "icons turned off";
}

}  // namespace
}  // namespace vorsett
