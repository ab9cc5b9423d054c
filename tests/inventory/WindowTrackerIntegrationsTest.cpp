#include <gtest/gtest.h>

#include "inventory/IdentifierHash.h"
#include "support/TrackerWorld.h"

namespace vorsett {
namespace {

using test::TrackerWorld;

// Integrations that split every window of one application into two workspace entries and
// record the calls the tracker makes.
struct RecordingIntegrations : TrackerIntegrations {
    std::vector<std::string> calls;
    std::string splitBundle;

    void readSlackWorkspaces(const RunningApplication& application, int retries,
                             double timeout) override {
        calls.push_back("slack " + application.localizedName.value_or("") + " " +
                        std::to_string(retries) + " " + std::to_string(timeout).substr(0, 4));
    }
    void readDiscordServers(const RunningApplication& application, bool force) override {
        calls.push_back("discord " + application.localizedName.value_or("") +
                        (force ? " forced" : ""));
    }
    void readSafariProfileNames(const RunningApplication& application) override {
        calls.push_back("safari " + application.localizedName.value_or(""));
    }
    WindowModel applySafariProfile(const WindowModel& model, bool readsToolbar) override {
        calls.push_back("profile " + model.title + (readsToolbar ? " toolbar" : ""));
        return model;
    }
    std::optional<std::vector<WindowModel>> slackWorkspaceEntries(
        const WindowModel& model) override {
        if (model.applicationBundleIdentifier != splitBundle) {
            return std::nullopt;
        }
        std::vector<WindowModel> entries;
        for (const char* name : {"Design", "Sales"}) {
            WindowModel entry = model;
            entry.identity.accessibilityIdentifier = identifierHash(name);
            entry.containerIdentity = model.identity;
            entry.destinationKind = WindowDestinationKind::windowLevelDestination;
            entry.title = name;
            entries.push_back(entry);
        }
        return entries;
    }
};

TEST(WindowTrackerIntegrations, RecordStepsExpandWindowsAndReadTriggersReachTheIntegrations) {
    TrackerWorld world;
    ApplicationSpec chatSpec;
    chatSpec.name = "Chat";
    chatSpec.bundleIdentifier = "com.example.Chat";
    ProcessIdentifier chat = world.desktop->addApplication(chatSpec);
    WindowSpec window;
    window.title = "Chat window";
    world.desktop->addWindow(chat, window);
    auto integrations = std::make_shared<RecordingIntegrations>();
    integrations->splitBundle = "com.example.Chat";
    WindowTracker::Environment environment;
    environment.integrations = integrations;
    world.make(environment);
    world.start();

    std::vector<std::string> titles = world.titles();
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::string>{"Design", "Sales"}));
    const std::vector<std::string>& calls = integrations->calls;
    auto has = [&](const std::string& call) {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    };
    EXPECT_TRUE(has("slack Chat 1 0.25"));
    EXPECT_TRUE(has("discord Chat"));
    EXPECT_TRUE(has("safari Chat"));
    EXPECT_TRUE(has("profile Chat window toolbar"));

    integrations->calls.clear();
    world.desktop->activate(chat);
    world.runtime->runUntilIdle();
    EXPECT_TRUE(has("discord Chat forced"));
}

TEST(WindowTrackerIntegrations, WithoutIntegrationsEveryWindowStaysAsItIs) {
    TrackerWorld world;
    ApplicationSpec spec;
    spec.name = "Slack";
    spec.bundleIdentifier = "com.tinyspeck.slackmacgap";
    ProcessIdentifier app = world.desktop->addApplication(spec);
    WindowSpec window;
    window.title = "Team chat";
    world.desktop->addWindow(app, window);
    world.settings.splitsSlackByWorkspace = [] { return true; };
    world.start();
    EXPECT_EQ(world.titles(), std::vector<std::string>{"Team chat"});
}

}  // namespace
}  // namespace vorsett
