// The whole switch as the program wires it: the shortcut interceptor reading
// the simulated keyboard, the panel controller, the activator and the window
// tracker over one simulated desktop.

#include <gtest/gtest.h>

#include "control/ShortcutInterceptor.h"
#include "control/SystemHotKeySuspension.h"
#include "platform/KeyboardLayout.h"
#include "platform/sim/SimulatedKeyboard.h"
#include "support/ControllerWorld.h"
#include "support/ModifierKeys.h"

namespace vorsett {
namespace {

using test::cmd;

using test::ControllerWorld;

constexpr std::uint16_t tabKey = 48;

struct SwitchWorld : ControllerWorld {
    ScopedInstall<KeyboardLayout> layout{std::make_shared<AnsiKeyboardLayout>()};
    std::shared_ptr<SystemHotKeySuspension> suspension;
    std::shared_ptr<ShortcutInterceptor> interceptor;

    SwitchWorld() {
        addSingleWindowApplications({"C", "B", "A"});
        make();
        suspension = SystemHotKeySuspension::overPrivateFunctions(
            desktop->privateFunctions()->resolve(), defaults);
        interceptor = ShortcutInterceptor::make({
            controller,
            appSettings,
            nullptr,
            nullptr,
            [](std::int64_t keyCode) { return KeyboardShortcut::keyLabelForKeyCode(keyCode); },
            suspension,
            [this] { return desktop->keyboard().isSecureEventInputEnabled(); },
            [] { return false; },
        });
        started = interceptor->start();
        run();
    }

    ~SwitchWorld() {
        interceptor->stop();
        run();
    }

    void post(KeyEvent::Type type, std::uint16_t keyCode, std::uint64_t flags) {
        KeyEvent event;
        event.type = type;
        event.keyCode = keyCode;
        event.modifierFlags = flags;
        desktop->keyboard().post(event);
    }
    // Command-Tab pressed and Tab let go, Command still held.
    void pressCommandTab() {
        post(KeyEvent::Type::flagsChanged, 0, cmd);
        post(KeyEvent::Type::keyDown, tabKey, cmd);
        post(KeyEvent::Type::keyUp, tabKey, cmd);
        run();
    }
    void releaseCommand() {
        post(KeyEvent::Type::flagsChanged, 0, 0);
        run();
    }

    bool started = false;
};

TEST(FirstSwitchScenario, HoldingTheShortcutShowsTheOverlayAndReleasingSwitches) {
    SwitchWorld world;
    ASSERT_TRUE(world.started);
    ASSERT_EQ(world.titles(), (std::vector<std::string>{"A", "B", "C"}));

    world.pressCommandTab();
    EXPECT_FALSE(world.primary()->isVisible()) << "not before the delay";
    world.runtime->advance(ShortcutInterceptor::overlayDelay);
    world.run();
    ASSERT_TRUE(world.primary()->isVisible());
    EXPECT_EQ(world.selectedTitle(), "B");
    ASSERT_FALSE(world.primary()->appliedModels.empty());
    EXPECT_EQ(world.primary()->lastModel()->selectedIndex, 1);

    world.releaseCommand();
    EXPECT_FALSE(world.primary()->isVisible());
    EXPECT_EQ(world.focusedTitle(), "B");
    EXPECT_EQ(world.titles().front(), "B");
    ASSERT_EQ(world.records.size(), 1u);
    EXPECT_EQ(world.records[0].bundleIdentifier, "com.example.AppB");
}

TEST(FirstSwitchScenario, TabbingOnWhileHeldMovesTheSelection) {
    SwitchWorld world;
    world.pressCommandTab();
    world.runtime->advance(ShortcutInterceptor::overlayDelay);
    world.run();
    ASSERT_TRUE(world.primary()->isVisible());
    world.post(KeyEvent::Type::keyDown, tabKey, cmd);
    world.post(KeyEvent::Type::keyUp, tabKey, cmd);
    world.run();
    EXPECT_EQ(world.selectedTitle(), "C");
    world.releaseCommand();
    EXPECT_EQ(world.focusedTitle(), "C");
    EXPECT_EQ(world.titles(), (std::vector<std::string>{"C", "A", "B"}));
}

TEST(FirstSwitchScenario, AQuickTapSwitchesWithoutTheOverlayAndASecondGoesBack) {
    SwitchWorld world;
    world.pressCommandTab();
    world.releaseCommand();
    world.runtime->advance(1);
    EXPECT_EQ(world.focusedTitle(), "B");
    EXPECT_EQ(world.titles().front(), "B");
    EXPECT_TRUE(world.primary()->appliedModels.empty()) << "nothing was shown";
    EXPECT_FALSE(world.primary()->isVisible());

    world.pressCommandTab();
    world.releaseCommand();
    world.runtime->advance(1);
    EXPECT_EQ(world.focusedTitle(), "A");
    EXPECT_EQ(world.titles(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_TRUE(world.primary()->appliedModels.empty());
}

}  // namespace
}  // namespace vorsett
