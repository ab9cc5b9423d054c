#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "control/FakeActivationSystem.h"
#include "control/WindowActivator.h"
#include "platform/Installed.h"
#include "platform/ThreadRuntime.h"
#include "support/RuntimeHarness.h"

namespace vorsett {
namespace {

using Result = WindowActivationResult;

// On real threads the activator's queue and the main thread race: a newer request made on
// the main thread while an older activation waits between two focus queries must wake
// that activation at once. The pause is made far longer than the test's limit, so only
// the wake-up can end it in time.
class WindowActivatorThreads : public ::testing::Test {
  protected:
    test::ThreadHarness harness;
    ScopedInstall<Runtime> installedRuntime{harness.runtime};
    std::shared_ptr<test::FakeActivationSystem> system =
        std::make_shared<test::FakeActivationSystem>();
    std::shared_ptr<WindowActivator> activator;
    test::Recorder delivered;

    void SetUp() override {
        WindowActivator::Configuration configuration;
        configuration.system = system;
        configuration.confirmationInterval = 600.0;
        // A focus counts at its second sighting, a pause later.
        configuration.focusSettle = 0;
        activator = WindowActivator::make(std::move(configuration));
    }

    void TearDown() override {
        // Let the activator's queue finish before the runtime goes.
        activator->queue()->sync([] {});
    }

    void request(const std::string& title, WindowNumber number, WindowState state = {}) {
        WindowModel model;
        model.identity = WindowIdentity{501, number, std::nullopt};
        model.title = title;
        model.state = state;
        activator->activate(model, [this, title](Result result) {
            delivered.add(title + ":" + std::string(windowActivationResultName(result)));
        });
    }
};

TEST_F(WindowActivatorThreads, ANewerRequestWakesAnActivationWaitingForFocus) {
    std::atomic<bool> firstQueried{false};
    system->onCall([&](const std::string& call) {
        if (call == "focus:First") {
            firstQueried = true;
        }
    });
    request("First", 7);
    ASSERT_TRUE(harness.letRun([&] { return firstQueried.load(); }));
    // A window that needs no confirmation: a confirmed focus is looked at once more
    // a pause later, and the pause is longer than the test.
    request("Second", 8, WindowState::screenTime());
    ASSERT_TRUE(harness.letRun(delivered.hasAtLeast(2)));

    EXPECT_EQ(delivered.events(),
              (std::vector<std::string>{"First:superseded", "Second:activated"}));
    EXPECT_EQ(system->count("focus:First"), 1) << "the first activation gave up after one query";
}

TEST_F(WindowActivatorThreads, BackToBackRequestsLeaveOnlyTheLastOneRunning) {
    // Pauses short enough for the last activation to see its focus kept.
    WindowActivator::Configuration configuration;
    configuration.system = system;
    configuration.confirmationInterval = 0.01;
    configuration.focusSettle = 0;
    activator = WindowActivator::make(std::move(configuration));
    system->scriptFocus("Third", {Result::activated});
    request("First", 7);
    request("Second", 8);
    request("Third", 9);
    ASSERT_TRUE(harness.letRun(delivered.hasAtLeast(3)));

    EXPECT_EQ(delivered.events(), (std::vector<std::string>{"First:superseded", "Second:superseded",
                                                            "Third:activated"}));
    EXPECT_EQ(system->count("focus:Third"), 2);
}

}  // namespace
}  // namespace vorsett
