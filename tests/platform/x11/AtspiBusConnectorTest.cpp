// Opening the accessibility bus in the background, again and again until it
// answers, and again when it goes away or its service appears.

#include "platform/x11/AtspiBusConnector.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <vector>

#include "platform/VirtualRuntime.h"
#include "platform/x11/AtspiBus.h"
#include "platform/x11/AtspiBusWatch.h"
#include "support/desktop/AtspiSession.h"
#include "support/desktop/XvfbDesktop.h"

namespace vorsett::test {
namespace {

TEST(AtspiBusConnectorTest, KeepsTryingWithGrowingPausesAndSaysWhyUntilTheBusAnswers) {
    std::string whyNot;
    std::unique_ptr<AtspiSession> session = AtspiSession::start(whyNot);
    ASSERT_TRUE(session) << whyNot;
    auto runtime = std::make_shared<VirtualRuntime>();

    // The bus times out eight times, as on a loaded machine, then answers.
    const double start = runtime->uptime();
    std::vector<double> attemptedAt;
    auto open = [&](std::string& why) -> std::shared_ptr<AtspiBus> {
        attemptedAt.push_back(runtime->uptime() - start);
        if (attemptedAt.size() <= 8) {
            why = "no accessibility bus: Timeout was reached";
            return nullptr;
        }
        return AtspiBus::open(why);
    };
    std::vector<std::shared_ptr<AtspiBus>> buses;
    auto connector = AtspiBusConnector::start(
        *runtime, open, [&](std::shared_ptr<AtspiBus> bus) { buses.push_back(std::move(bus)); });
    EXPECT_EQ(connector->whyNotYet(), "the accessibility bus has not answered yet");

    runtime->runUntilIdle();
    EXPECT_EQ(connector->attempts(), 1);
    EXPECT_EQ(connector->whyNotYet(), "no accessibility bus: Timeout was reached");
    runtime->advance(120);

    // Each pause doubles from half a second and stops growing at thirty.
    EXPECT_EQ(attemptedAt, (std::vector<double>{0, 0.5, 1.5, 3.5, 7.5, 15.5, 31.5, 61.5, 91.5}));
    ASSERT_EQ(buses.size(), 1u) << connector->whyNotYet().value_or("");
    EXPECT_NE(buses.front(), nullptr);
    EXPECT_EQ(connector->whyNotYet(), std::nullopt);
    // Once connected it tries no more.
    runtime->advance(600);
    EXPECT_EQ(connector->attempts(), 9);
    buses.front()->stop();
}

TEST(AtspiBusConnectorTest, AStoppedConnectorTriesNoMoreAndConnectsNothing) {
    auto runtime = std::make_shared<VirtualRuntime>();
    bool stopped = false;
    int connected = 0;
    auto open = [&](std::string& why) -> std::shared_ptr<AtspiBus> {
        why = "no session bus";
        EXPECT_FALSE(stopped) << "an attempt after the connector was stopped";
        return nullptr;
    };
    auto connector =
        AtspiBusConnector::start(*runtime, open, [&](std::shared_ptr<AtspiBus>) { ++connected; });
    runtime->runUntilIdle();
    ASSERT_EQ(connector->attempts(), 1);
    connector->stopAndWait();
    stopped = true;
    runtime->advance(600);
    EXPECT_EQ(connector->attempts(), 1);
    EXPECT_EQ(connected, 0);
}

TEST(AtspiBusConnectorTest, TriesAgainAtOnceWhenTheBusGoesOrItsServiceAppears) {
    std::string whyNot;
    std::unique_ptr<AtspiSession> session = AtspiSession::start(whyNot);
    ASSERT_TRUE(session) << whyNot;
    auto runtime = std::make_shared<VirtualRuntime>();
    const double start = runtime->uptime();
    std::vector<double> attemptedAt;
    bool answers = false;
    auto open = [&](std::string& why) -> std::shared_ptr<AtspiBus> {
        attemptedAt.push_back(runtime->uptime() - start);
        if (!answers) {
            why = "no accessibility bus: Timeout was reached";
            return nullptr;
        }
        return AtspiBus::open(why);
    };
    std::vector<std::shared_ptr<AtspiBus>> buses;
    auto connector = AtspiBusConnector::start(
        *runtime, open, [&](std::shared_ptr<AtspiBus> bus) { buses.push_back(std::move(bus)); });
    runtime->runUntilIdle();
    runtime->advance(0.25);

    // The service appears between two attempts: the next one is made at
    // once, and the retry set before it is not made besides.
    connector->tryNow();
    runtime->runUntilIdle();
    runtime->advance(1.5);
    EXPECT_EQ(attemptedAt, (std::vector<double>{0, 0.25, 1.25}));

    answers = true;
    connector->tryNow();
    runtime->runUntilIdle();
    ASSERT_EQ(buses.size(), 1u) << connector->whyNotYet().value_or("");
    // While it has a bus, the service appearing changes nothing.
    connector->tryNow();
    runtime->advance(60);
    EXPECT_EQ(buses.size(), 1u);
    const std::size_t attemptsConnected = attemptedAt.size();

    // The bus goes: the owner lets go of it on the connector's queue, the
    // reason is said, and the attempts begin again at once, with the pauses
    // growing from the first again.
    answers = false;
    const double lostAt = runtime->uptime() - start;
    bool forgotten = false;
    connector->lost("the accessibility bus went away", [&] {
        EXPECT_EQ(connector->whyNotYet(), "the accessibility bus went away");
        forgotten = true;
        buses.clear();
    });
    runtime->runUntilIdle();
    EXPECT_TRUE(forgotten);
    EXPECT_EQ(connector->whyNotYet(), "no accessibility bus: Timeout was reached");
    runtime->advance(2);
    std::vector<double> sinceLost;
    for (std::size_t index = attemptsConnected; index < attemptedAt.size(); ++index) {
        sinceLost.push_back(attemptedAt[index] - lostAt);
    }
    EXPECT_EQ(sinceLost, (std::vector<double>{0, 0.5, 1.5}));
    answers = true;
    runtime->advance(2);
    ASSERT_EQ(buses.size(), 1u) << connector->whyNotYet().value_or("");
    EXPECT_EQ(connector->whyNotYet(), std::nullopt);

    // A bus that goes again soon after it answered is not tried again at
    // once: the pauses go on growing, so a bus that keeps failing is not
    // hammered.
    answers = false;
    const double lostAgainAt = runtime->uptime() - start;
    const std::size_t attemptsBefore = attemptedAt.size();
    connector->lost("the accessibility bus went away", [&] { buses.clear(); });
    runtime->advance(13);
    std::vector<double> sinceLostAgain;
    for (std::size_t index = attemptsBefore; index < attemptedAt.size(); ++index) {
        sinceLostAgain.push_back(attemptedAt[index] - lostAgainAt);
    }
    EXPECT_EQ(sinceLostAgain, (std::vector<double>{4, 12}));
}

TEST(AtspiBusWatchTest, TellsEachTimeTheBusesServiceGetsAnOwner) {
    std::string whyNot;
    std::unique_ptr<AtspiSession> session = AtspiSession::start(whyNot);
    ASSERT_TRUE(session) << whyNot;
    std::atomic<int> appeared{0};
    std::unique_ptr<AtspiBusWatch> watch = AtspiBusWatch::start([&] { ++appeared; }, whyNot);
    ASSERT_TRUE(watch) << whyNot;
    ASSERT_TRUE(XvfbDesktop::waitFor([&] { return watch->listening(); }));
    // Asking for the address starts the bus's service, once it is not running.
    ASSERT_TRUE(session->startAccessibilityBus(whyNot)) << whyNot;
    EXPECT_TRUE(XvfbDesktop::waitFor([&] { return appeared == 1; }));
    ASSERT_TRUE(session->stopAccessibilityBus());
    ASSERT_TRUE(session->startAccessibilityBus(whyNot)) << whyNot;
    EXPECT_TRUE(XvfbDesktop::waitFor([&] { return appeared == 2; }));
    watch.reset();

    // Without a session bus there is nothing to watch, and it says why.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vorsett-test-bus", 1);
    whyNot.clear();
    EXPECT_EQ(AtspiBusWatch::start([] {}, whyNot), nullptr);
    EXPECT_NE(whyNot.find("no session bus"), std::string::npos) << whyNot;
}

}  // namespace
}  // namespace vorsett::test
