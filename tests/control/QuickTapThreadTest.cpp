#include <algorithm>

#include <gtest/gtest.h>

#include "control/ShortcutInterceptor.h"
#include "control/ShortcutTestSupport.h"
#include "platform/ThreadRuntime.h"
#include "settings/AppSettings.h"

namespace vorsett {
namespace test {
namespace {

using Strings = std::vector<std::string>;

bool contains(const Strings& commands, const std::string& command) {
    return std::find(commands.begin(), commands.end(), command) != commands.end();
}

// The tap on its own thread racing the main queue, on real threads: order and
// outcome only.
class QuickTapThreadTest : public ::testing::Test {
  protected:
    std::shared_ptr<ThreadRuntime> runtime = std::make_shared<ThreadRuntime>();
    ScopedInstall<Runtime> runtimeInstall{runtime};
    std::shared_ptr<SimulatedDesktop> desktop = SimulatedDesktop::make(runtime);
    std::unique_ptr<SimulatedDesktop::Installation> installation = desktop->install();
    std::shared_ptr<UserDefaults> defaults = UserDefaults::makeVolatile("quick-tap");
    std::shared_ptr<RecordingPanel> panel = std::make_shared<RecordingPanel>();
    std::shared_ptr<ShortcutInterceptor> interceptor = ShortcutInterceptor::make({
        panel,
        std::make_shared<AppSettings>(defaults),
        nullptr,
        nullptr,
        [](std::int64_t) { return std::nullopt; },
        SystemHotKeySuspension::overPrivateFunctions(desktop->privateFunctions()->resolve(),
                                                     defaults),
        [] { return false; },
        [] { return false; },
    });

    void SetUp() override { ASSERT_TRUE(interceptor->start()); }
    void TearDown() override { interceptor->stop(); }

    bool post(KeyEvent::Type type, std::uint16_t keyCode, std::uint64_t flags) {
        KeyEvent event;
        event.type = type;
        event.keyCode = keyCode;
        event.modifierFlags = flags;
        return desktop->keyboard().post(event);
    }
    bool runUntilRecorded(const std::string& command) {
        return runtime->runMainUntil([&] { return contains(panel->commands, command); }, 10.0);
    }
};

TEST_F(QuickTapThreadTest, AReleaseCancelsTheDelayedOverlayOnTheTapThread) {
    panel->preparationReady = true;
    EXPECT_FALSE(post(KeyEvent::Type::keyDown, 48, ModifierFlags::command));
    ASSERT_TRUE(runUntilRecorded("prepare"));
    std::shared_ptr<WorkItem> delayed = ShortcutInterceptorTestApi::delayedOverlay(*interceptor);
    ASSERT_TRUE(delayed);
    EXPECT_FALSE(delayed->isCancelled());

    // The main queue is not running now: only the tap thread can cancel.
    EXPECT_FALSE(post(KeyEvent::Type::keyUp, 48, ModifierFlags::command));
    EXPECT_TRUE(post(KeyEvent::Type::flagsChanged, 0, 0));
    EXPECT_TRUE(delayed->isCancelled());
    EXPECT_FALSE(ShortcutInterceptorTestApi::delayedOverlay(*interceptor));

    ASSERT_TRUE(runUntilRecorded("activateQuickly forward"));
    EXPECT_FALSE(contains(panel->commands, "requestOverlayOpen forward"));
    EXPECT_EQ(interceptor->phase(), ShortcutStateMachine::Phase::idle());
}

// Press and release both reach the tap before the main queue has taken the
// press's actions: there is no item to cancel yet, and none may be left
// behind in idle once the main queue gets to the press.
TEST_F(QuickTapThreadTest, AReleaseBeforeTheMainQueueRunsLeavesNoOverlayItemBehind) {
    panel->preparationReady = true;
    EXPECT_FALSE(post(KeyEvent::Type::keyDown, 48, ModifierFlags::command));
    EXPECT_FALSE(post(KeyEvent::Type::keyUp, 48, ModifierFlags::command));
    EXPECT_TRUE(post(KeyEvent::Type::flagsChanged, 0, 0));
    ASSERT_TRUE(runUntilRecorded("activateQuickly forward"));
    EXPECT_FALSE(ShortcutInterceptorTestApi::delayedOverlay(*interceptor));
    EXPECT_EQ(interceptor->phase(), ShortcutStateMachine::Phase::idle());
}

TEST_F(QuickTapThreadTest, HeldPastTheDelayTheOverlayOpensThenTheReleaseCommits) {
    EXPECT_FALSE(post(KeyEvent::Type::keyDown, 48, ModifierFlags::command));
    ASSERT_TRUE(runUntilRecorded("requestOverlayOpen forward"));
    panel->present();
    EXPECT_TRUE(post(KeyEvent::Type::flagsChanged, 0, 0));
    ASSERT_TRUE(runUntilRecorded("commitSelection"));
    const Strings commands = panel->commands;
    auto at = [&](const std::string& command) {
        return std::find(commands.begin(), commands.end(), command) - commands.begin();
    };
    EXPECT_LT(at("prepare"), at("requestOverlayOpen forward"));
    EXPECT_LT(at("requestOverlayOpen forward"), at("commitSelection"));
    EXPECT_FALSE(contains(commands, "activateQuickly forward"));
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "requestOverlayOpen forward"), 1);
}

}  // namespace
}  // namespace test
}  // namespace vorsett
