#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <utility>

#include "integrations/DiscordServerList.h"
#include "integrations/IntegrationWorld.h"
#include "platform/Installed.h"
#include "platform/Runtime.h"
#include "platform/sim/SimulatedScreenCapture.h"
#include "support/ForwardingAccessibility.h"
#include "support/WindowTrackerTestApi.h"

namespace vorsett {
namespace {

using test::IntegrationWorld;
using test::titled;

struct DiscordScenarioWorld : IntegrationWorld {
    ProcessIdentifier discord = addDiscord();
    WindowNumber window = desktop->addWindow(discord, titled("Discord"));
    SimulatedDiscord app{
        desktop, window, {{"Design", "general"}, {"Team Design", "specs"}, {"Games", "lobby"}}, 0};

    explicit DiscordScenarioWorld(bool splits = true) {
        settings.splitsDiscordByServer = [splits] { return splits; };
    }

    std::optional<WindowModel> entryNamed(const std::string& server) const {
        for (const WindowModel& model : windows()) {
            if (model.profile && model.profile->name == server && model.isDiscordServerEntry()) {
                return model;
            }
        }
        return std::nullopt;
    }
};

// The desktop's port over a busy client: each question's answer comes after its asker
// stopped waiting (having waited its time-out), and is kept for the next asker of the same
// question, as the accessibility bus's port keeps late answers.
class LateAnsweringAccessibility final : public test::ForwardingAccessibility {
  public:
    using ForwardingAccessibility::ForwardingAccessibility;

    AXAttributeResult copyAttributeValue(const AXElement& element,
                                         const std::string& attribute) override {
        if (isFirstAsked(element, attribute)) {
            return {AXError::cannotComplete, std::nullopt};
        }
        return ForwardingAccessibility::copyAttributeValue(element, attribute);
    }
    AXActionNamesResult copyActionNames(const AXElement& element) override {
        if (isFirstAsked(element, "actions")) {
            return {AXError::cannotComplete, std::nullopt};
        }
        return ForwardingAccessibility::copyActionNames(element);
    }

  private:
    // The port waits at least this long for an answer.
    static constexpr double waited = 0.05;

    bool isFirstAsked(const AXElement& element, const std::string& question) {
        if (!asked_.emplace(element.hashValue(), question).second) {
            return false;
        }
        runtime().sleep(waited);
        return true;
    }

    std::set<std::pair<std::uint64_t, std::string>> asked_;
};

TEST(DiscordServerScenario, ADiscordWindowShowsOneTargetPerServerWhenSplit) {
    DiscordScenarioWorld world;
    world.startTracker();
    EXPECT_EQ(world.titlesOf(world.discord),
              (std::vector<std::string>{"Design - general", "Team Design", "Games"}));
}

TEST(DiscordServerScenario, AnUnsplitWindowIsTitledWithTheChannelAndNamesItsServer) {
    DiscordScenarioWorld world(false);
    world.startTracker();
    std::vector<WindowModel> windows = world.windowsOf(world.discord);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].title, "general");
    EXPECT_EQ(windows[0].profile, (WindowProfile{"Design", std::nullopt, false}));

    world.app.show(std::nullopt);
    world.settle();
    windows = world.windowsOf(world.discord);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].title, "Friends - Discord");
    EXPECT_FALSE(windows[0].profile);
}

TEST(DiscordServerScenario, UnforcedReadsOfOneProcessComeAtMostEveryFifthOfASecond) {
    DiscordScenarioWorld world;
    world.makeTracker();
    RunningApplication application = *world.desktop->workspace()->runningApplication(world.discord);
    auto requestsFor = [&](auto body) {
        const std::int64_t before = world.desktop->requestsServed(world.discord);
        world.onQueue([&](WindowTracker&) { body(); });
        return world.desktop->requestsServed(world.discord) - before;
    };
    EXPECT_GT(requestsFor([&] { world.integrations->readDiscordServers(application, false); }), 0);
    world.runtime->advance(0.1);
    EXPECT_EQ(requestsFor([&] { world.integrations->readDiscordServers(application, false); }), 0);
    EXPECT_GT(requestsFor([&] { world.integrations->readDiscordServers(application, true); }), 0);
    world.runtime->advance(0.25);
    EXPECT_GT(requestsFor([&] { world.integrations->readDiscordServers(application, false); }), 0);
}

TEST(DiscordServerScenario, ActivationSucceedsWhenTheWindowShowsTheServerInTime) {
    DiscordScenarioWorld world;
    world.startTracker();
    std::optional<WindowModel> games = world.entryNamed("Games");
    ASSERT_TRUE(games);
    world.app.setSwitchDelay(0.2);
    const double started = world.runtime->uptime();
    EXPECT_TRUE(activateDiscordServer(*games, [] { return true; }));
    EXPECT_GE(world.runtime->uptime() - started, 0.2);
    EXPECT_EQ(world.desktop->title(world.window), "lobby | Games - Discord");
}

TEST(DiscordServerScenario, ActivationFailsWhenTheWindowShowsTheServerTooLate) {
    DiscordScenarioWorld world;
    world.startTracker();
    std::optional<WindowModel> games = world.entryNamed("Games");
    ASSERT_TRUE(games);
    world.app.setSwitchDelay(0.5);
    const double started = world.runtime->uptime();
    EXPECT_FALSE(activateDiscordServer(*games, [] { return true; }));
    const double waited = world.runtime->uptime() - started;
    EXPECT_GE(waited, 0.35);
    EXPECT_LT(waited, 0.5);
}

TEST(DiscordServerScenario, ActivationReadsAgainWhenTheClientAnswersTooLateButNotForever) {
    // The client is busy through the first read only, for a second (a busy machine), or for
    // good.
    for (const std::optional<double> busyFor :
         {std::optional(0.05), std::optional(1.0), std::optional<double>()}) {
        const bool answersAgain = busyFor.has_value();
        SCOPED_TRACE(answersAgain ? ::testing::Message() << "busy for " << *busyFor << " s"
                                  : ::testing::Message() << "never answers");
        DiscordScenarioWorld world;
        world.startTracker();
        std::optional<WindowModel> games = world.entryNamed("Games");
        ASSERT_TRUE(games);
        world.desktop->setUnresponsive(world.discord, true);
        const double started = world.runtime->uptime();
        auto canContinue = [&] {
            if (answersAgain && world.runtime->uptime() - started > *busyFor) {
                world.desktop->setUnresponsive(world.discord, false);
            }
            return true;
        };
        EXPECT_EQ(activateDiscordServer(*games, canContinue), answersAgain);
        if (answersAgain) {
            EXPECT_EQ(world.desktop->title(world.window), "lobby | Games - Discord");
        } else {
            EXPECT_EQ(world.desktop->title(world.window), "general | Design - Discord");
            // Given up after a while of silence, not after the whole patience of 5 s.
            EXPECT_LT(world.runtime->uptime() - started, 2.5);
        }
    }
}

TEST(DiscordServerScenario, ActivationGivesAClientWhoseEveryAnswerIsSlowMoreTime) {
    DiscordScenarioWorld world;
    world.startTracker();
    std::optional<WindowModel> games = world.entryNamed("Games");
    ASSERT_TRUE(games);
    // Too slow for one read in the usual time, not for one with twice as much.
    world.desktop->setLatency(world.discord, 0.002);
    ASSERT_FALSE(
        DiscordServerReader::readServerList(world.discord, std::nullopt, [] { return true; }));
    EXPECT_TRUE(activateDiscordServer(*games, [] { return true; }));
    EXPECT_EQ(world.desktop->title(world.window), "lobby | Games - Discord");
}

// No read of the sidebar of such a client is ever in time; each gets one answer further
// than the one before, so the switch reads on until it has them all, unless a newer switch
// stops it.
TEST(DiscordServerScenario, ActivationReadsOnWhileEachReadGetsFurtherUntilItIsSuperseded) {
    for (const double supersededAfter : {0.0, 0.3}) {
        SCOPED_TRACE(supersededAfter);
        DiscordScenarioWorld world;
        world.startTracker();
        std::optional<WindowModel> games = world.entryNamed("Games");
        ASSERT_TRUE(games);
        ScopedInstall<Accessibility> late{
            std::make_shared<LateAnsweringAccessibility>(Installed<Accessibility>::shared())};
        ASSERT_FALSE(
            DiscordServerReader::readServerList(world.discord, std::nullopt, [] { return true; }));
        const double started = world.runtime->uptime();
        auto canContinue = [&] {
            return supersededAfter == 0 || world.runtime->uptime() - started < supersededAfter;
        };
        const bool switched = activateDiscordServer(*games, canContinue);
        if (supersededAfter == 0) {
            EXPECT_TRUE(switched);
            EXPECT_EQ(world.desktop->title(world.window), "lobby | Games - Discord");
        } else {
            EXPECT_FALSE(switched);
            EXPECT_EQ(world.desktop->title(world.window), "general | Design - Discord");
            // Stopped within the wait for the answer it was asking for (and for an action
            // list, which the read asks without looking), not after reading on.
            EXPECT_LT(world.runtime->uptime() - started, supersededAfter + 0.15);
        }
    }
}

TEST(DiscordServerScenario, ActivationStopsWhenItIsSuperseded) {
    DiscordScenarioWorld world;
    world.startTracker();
    std::optional<WindowModel> games = world.entryNamed("Games");
    ASSERT_TRUE(games);
    world.app.setSwitchNeverHappens(true);
    const double started = world.runtime->uptime();
    EXPECT_FALSE(
        activateDiscordServer(*games, [&] { return world.runtime->uptime() - started < 0.1; }));
    EXPECT_LT(world.runtime->uptime() - started, 0.12);
}

TEST(DiscordServerScenario, AnEntryWhoseButtonWasRebuiltIsNotPressed) {
    DiscordScenarioWorld world;
    world.startTracker();
    std::optional<WindowModel> games = world.entryNamed("Games");
    ASSERT_TRUE(games);
    world.app.rebuildButtons();
    const std::size_t pressesBefore = world.desktop->performedActions().size();
    EXPECT_FALSE(activateDiscordServer(*games, [] { return true; }));
    EXPECT_EQ(world.desktop->performedActions().size(), pressesBefore);
}

TEST(DiscordServerScenario, SwitchingServerInsideDiscordMovesItsEntryToTheFront) {
    DiscordScenarioWorld world;
    ProcessIdentifier other = test::addApp(*world.desktop, "Editor");
    WindowNumber editor = world.desktop->addWindow(other, titled("notes.txt", 300));
    world.desktop->focus(editor);
    world.desktop->focus(world.window);
    world.startTracker();
    ASSERT_EQ(world.windows().front().title, "Design - general");

    world.app.show(std::string("Team Design"));
    world.settle();
    EXPECT_EQ(world.windows().front().title, "Team Design - specs");
    EXPECT_TRUE(world.has("Design - general")) << "the channel last seen in Design";
}

TEST(DiscordServerScenario, ServerEntriesGetIconsCutFromOneScreenshot) {
    DiscordScenarioWorld world;
    world.settings.showsDiscordServerIcons = [] { return true; };
    world.settings.canCaptureDiscordIcons = [] { return true; };
    world.startTracker();
    world.settle(1.0);
    EXPECT_EQ(world.tracker->discordServerIconAvailability(),
              DiscordServerIconAvailability::available);
    std::optional<WindowModel> games = world.entryNamed("Games");
    ASSERT_TRUE(games);
    ASSERT_TRUE(games->workspaceIcon);
    EXPECT_EQ(games->workspaceIcon->pixelWidth(), 96) << "48 points at twice the window's size";
    EXPECT_EQ(games->workspaceIcon->size().width, 48);
    EXPECT_EQ(world.desktop->simulatedScreenCapture().captureRequests().size(), 1u);
}

TEST(DiscordServerScenario, WithoutCapturePermissionTheIconsAreUnavailable) {
    DiscordScenarioWorld world;
    world.settings.showsDiscordServerIcons = [] { return true; };
    world.startTracker();
    world.settle(1.0);
    EXPECT_EQ(world.tracker->discordServerIconAvailability(),
              DiscordServerIconAvailability::unavailable);
    EXPECT_FALSE(world.entryNamed("Games")->workspaceIcon);
    EXPECT_TRUE(world.desktop->simulatedScreenCapture().captureRequests().empty());
}

TEST(DiscordServerScenario, AForcedReadRetriesIconsThatWereUnavailable) {
    DiscordScenarioWorld world;
    world.settings.showsDiscordServerIcons = [] { return true; };
    world.settings.canCaptureDiscordIcons = [] { return true; };
    world.desktop->simulatedScreenCapture().failCaptures(world.window);
    world.startTracker();
    world.settle(1.0);
    ASSERT_EQ(world.tracker->discordServerIconAvailability(),
              DiscordServerIconAvailability::unavailable);

    world.desktop->simulatedScreenCapture().failCaptures(world.window, false);
    world.app.showChannel("random");
    world.settle(1.0);
    EXPECT_EQ(world.tracker->discordServerIconAvailability(),
              DiscordServerIconAvailability::unavailable)
        << "an ordinary refresh makes no second attempt";
    world.desktop->activate(world.discord);
    world.settle(1.0);
    EXPECT_EQ(world.tracker->discordServerIconAvailability(),
              DiscordServerIconAvailability::available);
    EXPECT_TRUE(world.entryNamed("Games")->workspaceIcon);
}

TEST(DiscordServerScenario, ASidebarThatAnswersLateKeepsItsServersAndOneThatIsGoneDropsThem) {
    struct Case {
        AXError error;
        std::vector<std::string> titles;
    };
    const std::vector<Case> cases = {
        // A busy client: the last good list stays.
        {AXError::cannotComplete, {"Design - general", "Team Design", "Games"}},
        // The client answered that the column has no entries: no servers on old data.
        {AXError::attributeUnsupported, {"general | Design - Discord"}},
    };
    for (const Case& c : cases) {
        DiscordScenarioWorld world;
        world.startTracker();
        ASSERT_EQ(world.titlesOf(world.discord).size(), 3u);
        world.desktop->failAttribute(world.app.serverColumn(), "AXChildren", c.error);
        world.desktop->activate(world.discord);
        world.settle(1.0);
        EXPECT_EQ(world.titlesOf(world.discord), c.titles) << rawValue(c.error);
    }
}

// A refresh while the client is too busy to say in time which page its window shows (a busy
// machine): its servers stay as last read, rather than dropping out of the list until the
// next refresh, which would leave a search for one of them empty meanwhile. A page that
// answered, or a title that changed, is taken as it is.
TEST(DiscordServerScenario, APageThatAnswersLateKeepsItsServersAndOneThatAnsweredIsTakenAsItIs) {
    enum class Read { title, address };
    struct Case {
        Read failing;
        AXError error;
        std::optional<std::string> serverShownMeanwhile;
        std::vector<std::string> titles;
    };
    const std::vector<Case> cases = {
        {Read::title,
         AXError::cannotComplete,
         std::nullopt,
         {"Design - general", "Team Design", "Games"}},
        {Read::address,
         AXError::cannotComplete,
         std::nullopt,
         {"Design - general", "Team Design", "Games"}},
        // Under another title the page is another one, whose address is not known.
        {Read::address, AXError::cannotComplete, "Games", {"lobby | Games - Discord"}},
        // The page answered that it has no address: it is no server's.
        {Read::address,
         AXError::attributeUnsupported,
         std::nullopt,
         {"general | Design - Discord"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << (c.failing == Read::title ? "title " : "address ") << rawValue(c.error)
                     << " " << c.serverShownMeanwhile.value_or("(same page)"));
        DiscordScenarioWorld world;
        ProcessIdentifier other = test::addApp(*world.desktop, "Editor");
        world.startTracker();
        ASSERT_EQ(world.titlesOf(world.discord).size(), 3u);
        if (c.failing == Read::title) {
            world.desktop->failAttribute(world.desktop->windowElement(world.window), "AXTitle",
                                         c.error);
        } else {
            world.desktop->failAttribute(world.app.webArea(), "AXURL", c.error);
        }
        if (c.serverShownMeanwhile) {
            world.app.show(c.serverShownMeanwhile);
        }
        // Another application's window appears: the tracker refreshes its list.
        world.desktop->openWindow(other, titled("notes.txt", 300));
        world.settle(1.0);
        ASSERT_TRUE(world.has("notes.txt"));
        EXPECT_EQ(world.titlesOf(world.discord), c.titles);
    }
}

// A client that is busy, or still loading its page, when the tracker first reads it, with
// nothing on the desktop changing afterwards: its servers show once the sidebar can be read,
// without the user having to bring the client to the front first. Reads that keep failing
// stop after a while, so a client that never shows a sidebar is not asked forever.
TEST(DiscordServerScenario, AClientWhoseSidebarCouldNotBeReadAtFirstIsReadAgainUntilItCan) {
    for (AXError error : {AXError::cannotComplete, AXError::attributeUnsupported}) {
        DiscordScenarioWorld world;
        world.desktop->failAttribute(world.app.serverColumn(), "AXChildren", error);
        world.startTracker();
        world.settle(0.5);
        EXPECT_EQ(world.titlesOf(world.discord),
                  (std::vector<std::string>{"general | Design - Discord"}))
            << rawValue(error);
        world.desktop->clearFailure(world.app.serverColumn(), "AXChildren");
        world.settle(20);
        EXPECT_EQ(world.titlesOf(world.discord),
                  (std::vector<std::string>{"Design - general", "Team Design", "Games"}))
            << rawValue(error);
    }

    DiscordScenarioWorld world;
    world.desktop->failAttribute(world.app.serverColumn(), "AXChildren", AXError::cannotComplete);
    world.startTracker();
    world.settle(120);
    const std::int64_t before = world.desktop->requestsServed(world.discord);
    world.settle(600);
    EXPECT_EQ(world.desktop->requestsServed(world.discord), before);
}

// A client that answers every question, only too slowly for the quick read (a busy client,
// or a busy machine): the reads that follow are given more time until one is long enough.
// The time beyond the quick read yields to a switch that waits for the tracker queue: while
// one waits throughout, the reads stay quick and the client stays one row.
TEST(DiscordServerScenario, AClientTooSlowForTheQuickReadIsReadWithMoreTime) {
    for (bool switchWaits : {false, true}) {
        DiscordScenarioWorld world;
        // Each answer comes in time, but the sidebar's many questions outlast the quick read.
        world.desktop->setLatency(world.discord, 0.004);
        world.makeTracker();
        if (switchWaits) {
            WindowTrackerTestApi::setSwitchWaiting(*world.tracker, true);
        }
        world.start();
        world.settle(0.5);
        EXPECT_EQ(world.titlesOf(world.discord),
                  (std::vector<std::string>{"general | Design - Discord"}));
        world.settle(30);
        const std::vector<std::string> expected =
            switchWaits ? std::vector<std::string>{"general | Design - Discord"}
                        : std::vector<std::string>{"Design - general", "Team Design", "Games"};
        EXPECT_EQ(world.titlesOf(world.discord), expected) << "a switch waits: " << switchWaits;
    }
}

TEST(DiscordServerScenario, ASwitchSnapshotRebuildsTheServerEntriesOfTheFrontWindow) {
    DiscordScenarioWorld world;
    world.desktop->focus(world.window);
    world.startTracker();
    world.app.show(std::string("Games"));
    std::vector<std::string> atCompletion;
    world.tracker->requestSwitchSnapshot([&] { atCompletion = world.titlesOf(world.discord); });
    world.runtime->runUntilIdle();
    EXPECT_EQ(atCompletion,
              (std::vector<std::string>{"Games - lobby", "Design - general", "Team Design"}));
    EXPECT_EQ(world.titlesOf(world.discord),
              (std::vector<std::string>{"Games - lobby", "Design - general", "Team Design"}));
}

}  // namespace
}  // namespace vorsett
