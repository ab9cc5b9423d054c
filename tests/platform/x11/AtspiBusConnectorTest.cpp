// Opening the accessibility bus in the background, again and again until it
// answers.

#include "platform/x11/AtspiBusConnector.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/VirtualRuntime.h"
#include "platform/x11/AtspiBus.h"
#include "support/desktop/AtspiSession.h"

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

}  // namespace
}  // namespace vorsett::test
