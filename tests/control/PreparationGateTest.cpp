#include "control/PreparationGate.h"

#include <gtest/gtest.h>

#include <string>

namespace vorsett {
namespace {

// Every way the gate can be driven leaves it running, ready or neither,
// never running and ready at once.
TEST(PreparationGateTest, NeverRunningAndReadyAtOnce) {
    struct Step {
        std::string name;
        std::function<void(PreparationGate&, std::int64_t&)> apply;
    };
    const std::vector<Step> steps{
        {"begin", [](PreparationGate& g, std::int64_t& gen) { gen = g.begin().value_or(gen); }},
        {"finish", [](PreparationGate& g, std::int64_t& gen) { g.finish(gen); }},
        {"stale finish", [](PreparationGate& g, std::int64_t& gen) { g.finish(gen - 1); }},
        {"ready",
         [](PreparationGate& g, std::int64_t&) {
             if (!g.isRunning()) {
                 g.setReady(true);
             }
         }},
        {"not ready", [](PreparationGate& g, std::int64_t&) { g.setReady(false); }},
        {"wait", [](PreparationGate& g, std::int64_t&) { g.addCallback([] {}); }},
        {"take", [](PreparationGate& g, std::int64_t&) { g.takeReady(); }},
        {"spend",
         [](PreparationGate& g, std::int64_t&) {
             if (g.isRunning()) {
                 g.spendRunning();
             }
         }},
        {"reset", [](PreparationGate& g, std::int64_t&) { g.reset(); }},
    };
    // Every sequence of three steps.
    for (const Step& a : steps) {
        for (const Step& b : steps) {
            for (const Step& c : steps) {
                PreparationGate gate;
                std::int64_t generation = 0;
                for (const Step* step : {&a, &b, &c}) {
                    step->apply(gate, generation);
                    ASSERT_FALSE(gate.isRunning() && gate.isReady())
                        << a.name << ", " << b.name << ", " << c.name;
                }
            }
        }
    }
}

TEST(PreparationGateTest, AFinishedPreparationServesItsWaitersOrTheNextRequest) {
    PreparationGate gate;
    const std::optional<std::int64_t> first = gate.begin();
    ASSERT_TRUE(first);
    EXPECT_FALSE(gate.begin()) << "one preparation at a time";
    int called = 0;
    gate.addCallback([&] { called += 1; });
    for (auto& callback : gate.finish(*first)) {
        callback();
    }
    EXPECT_EQ(called, 1);
    EXPECT_FALSE(gate.isReady()) << "the waiter used it up";

    // Nobody waits: the next request finds it ready, once.
    const std::optional<std::int64_t> second = gate.begin();
    ASSERT_TRUE(second);
    EXPECT_TRUE(gate.finish(*second).empty());
    EXPECT_TRUE(gate.isReady());
    EXPECT_FALSE(gate.begin()) << "a ready preparation is not taken again";
    EXPECT_TRUE(gate.takeReady());
    EXPECT_FALSE(gate.takeReady());
}

TEST(PreparationGateTest, ASpentPreparationRunsLaterWaitersButIsNeverKeptReady) {
    PreparationGate gate;
    const std::int64_t first = *gate.begin();
    EXPECT_TRUE(gate.isRunningUnawaited());
    gate.spendRunning();
    EXPECT_FALSE(gate.isRunningUnawaited()) << "its session already started";
    EXPECT_TRUE(gate.finish(first).empty());
    EXPECT_FALSE(gate.isReady()) << "the next request must take a snapshot of its own";
    EXPECT_FALSE(gate.takeReady());

    // Spending lasts one preparation: the next one serves as before.
    const std::int64_t second = *gate.begin();
    EXPECT_TRUE(gate.finish(second).empty());
    EXPECT_TRUE(gate.isReady());
    gate.takeReady();

    // Work that came to wait after the spending still runs when it finishes.
    const std::int64_t third = *gate.begin();
    gate.spendRunning();
    int called = 0;
    gate.addCallback([&] { called += 1; });
    for (auto& callback : gate.finish(third)) {
        callback();
    }
    EXPECT_EQ(called, 1);
    EXPECT_FALSE(gate.isReady());
}

TEST(PreparationGateTest, AResetMakesTheRunningPreparationStaleAndDropsItsCommands) {
    PreparationGate gate;
    EXPECT_FALSE(gate.enqueue(PendingSessionAction::of(PendingSessionAction::Kind::commit)))
        << "no session on its way";
    const std::int64_t generation = *gate.begin();
    EXPECT_TRUE(gate.enqueue(PendingSessionAction::move(SwitchDirection::backward)));
    gate.addCallback([] { FAIL() << "a reset drops the waiters"; });
    gate.reset();
    EXPECT_TRUE(gate.actions().empty());
    EXPECT_TRUE(gate.finish(generation).empty());
    EXPECT_FALSE(gate.isReady()) << "a stale completion makes nothing ready";
    EXPECT_FALSE(gate.isRunning());
}

}  // namespace
}  // namespace vorsett
