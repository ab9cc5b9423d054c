#include <algorithm>

#include <gtest/gtest.h>

#include "control/ShortcutTestSupport.h"

namespace vorsett::test {
namespace {

using K = ShortcutStateMachine::Phase::Kind;
using Strings = std::vector<std::string>;

std::optional<bool> hotKeyEnabled(SimulatedDesktop& desktop, std::int32_t id) {
    auto table = desktop.privateFunctions()->resolve();
    return table.isSymbolicHotKeyEnabled(id);
}

TEST(ShortcutInterceptorLifecycleTest, StartingTwiceGivesOneTap) {
    InterceptorWorld world;
    ASSERT_TRUE(world.started);
    EXPECT_TRUE(world.interceptor->start());
    EXPECT_EQ(world.keyboard().liveTapCount(), 1u);
    EXPECT_TRUE(world.interceptor->isRunning());
}

TEST(ShortcutInterceptorLifecycleTest, AFailedTapOrSourceIsReportedAndLeavesItStopped) {
    for (bool sourceFails : {false, true}) {
        InterceptorWorld world(false);
        if (sourceFails) {
            world.keyboard().setRunLoopSourceCreationFails(true);
        } else {
            world.keyboard().setTapCreationFails(true);
        }
        EXPECT_FALSE(world.interceptor->start());
        EXPECT_FALSE(world.interceptor->isRunning());
        EXPECT_TRUE(world.down(keys::tab, cmd));
        // The shell retries later.
        world.keyboard().setTapCreationFails(false);
        world.keyboard().setRunLoopSourceCreationFails(false);
        EXPECT_TRUE(world.interceptor->start());
        EXPECT_FALSE(world.down(keys::tab, cmd));
    }
}

TEST(ShortcutInterceptorLifecycleTest, StopDuringAVisibleOverlayClosesItWithoutSwitching) {
    InterceptorWorld world;
    world.reach(K::visible);
    world.down(keys::down, cmd);  // still held while stopping
    world.run();
    world.panel->take();
    world.interceptor->stop();
    world.run();
    EXPECT_EQ(world.phase().kind, K::idle);
    const Strings commands = world.panel->take();
    EXPECT_GE(std::count(commands.begin(), commands.end(), "endSession"), 1);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "commitSelection"), 0);
    EXPECT_FALSE(world.interceptor->isRunning());
    // The swallowed-key memory is gone: the held key's release passes.
    EXPECT_TRUE(world.up(keys::down, cmd));
    EXPECT_TRUE(world.down(keys::tab, cmd));
    // Stopping again is harmless and still closes the overlay.
    world.interceptor->stop();
    EXPECT_EQ(world.panel->take(), Strings{"endSession"});
}

// A key typed while the interceptor is being stopped (after its session was
// cancelled, before its thread ended) must not begin a new session.
TEST(ShortcutInterceptorLifecycleTest, ATapBeingTornDownPassesEveryKey) {
    InterceptorWorld world;
    bool passed = false;
    world.panel->onEndSession = [&] { passed = world.down(keys::tab, cmd); };
    world.interceptor->stop();
    world.run();
    EXPECT_TRUE(passed);
    EXPECT_EQ(world.phase().kind, K::idle);
    world.advance(1.0);
    EXPECT_TRUE(world.panel->take() == Strings{"endSession"});
}

TEST(ShortcutInterceptorLifecycleTest, ReloadFollowsTheSettingsAndRestartsCleanly) {
    InterceptorWorld world;
    world.settings->setForwardShortcut(KeyboardShortcut(keys::tab, opt, "\u21E5"));
    world.settings->setReverseShortcut(KeyboardShortcut(keys::tab, opt | shift, "\u21E5"));
    world.interceptor->reloadShortcuts();
    EXPECT_TRUE(world.down(keys::tab, cmd));
    world.up(keys::tab, cmd);
    EXPECT_FALSE(world.down(keys::tab, opt));
    world.run();
    EXPECT_EQ(world.phase().kind, K::pending);
    world.flags(0);
    world.run();
    // Command-Tab of the system is enabled again; its hot keys follow Option-Tab.
    EXPECT_EQ(hotKeyEnabled(*world.desktop, 1), std::optional<bool>(true));
    const auto registered = world.keyboard().registeredHotKeys();
    ASSERT_FALSE(registered.empty());
    EXPECT_EQ(registered[0].modifiers, HotKeyModifier::option);

    world.interceptor->stop();
    EXPECT_TRUE(world.interceptor->start());
    EXPECT_EQ(world.keyboard().liveTapCount(), 1u);
    EXPECT_FALSE(world.down(keys::tab, opt));
}

TEST(ShortcutInterceptorLifecycleTest, ReloadWhileStoppedLeavesTheHotKeysAlone) {
    InterceptorWorld world(false);
    world.settings->setSearchShortcut(KeyboardShortcut(keys::s, cmd | opt, "S"));
    world.interceptor->reloadShortcuts();
    EXPECT_TRUE(world.keyboard().registeredHotKeys().empty());
    EXPECT_EQ(hotKeyEnabled(*world.desktop, 1), std::optional<bool>(true));
}

struct ShortcutCase {
    const char* name;
    KeyboardShortcut stored;
    KeyboardShortcut forward;  // what the interceptor uses
};

TEST(ShortcutInterceptorLifecycleTest, InvalidOpeningShortcutsFallBack) {
    const KeyboardShortcut commandTab(keys::tab, cmd, "\u21E5");
    const std::vector<ShortcutCase> cases{
        {"command-S", {keys::s, cmd, "S"}, commandTab},
        {"command-comma", {keys::comma, cmd, ","}, commandTab},
        {"command-3", {keys::three, cmd, "3"}, commandTab},
        {"command-return", {keys::returnKey, cmd, "\u21A9"}, commandTab},
        {"no command modifier", {keys::tab, shift, "\u21E5"}, commandTab},
        {"option-3 is fine", {keys::three, opt, "3"}, {keys::three, opt, "3"}},
        {"control-command-S is fine", {keys::s, cmd | ctrl, "S"}, {keys::s, cmd | ctrl, "S"}},
    };
    for (const ShortcutCase& c : cases) {
        SCOPED_TRACE(c.name);
        InterceptorWorld world(false, [&](AppSettings& settings) {
            settings.setForwardShortcut(c.stored);
            settings.setReverseShortcut(c.stored);
        });
        const ShortcutConfiguration configuration = ShortcutConfiguration::load(*world.settings);
        EXPECT_EQ(configuration.forwardShortcut, c.forward);
        if (c.forward == commandTab) {
            EXPECT_EQ(configuration.reverseShortcut,
                      KeyboardShortcut(keys::tab, cmd | shift, "\u21E5"));
        }
    }
}

TEST(ShortcutInterceptorLifecycleTest, TheReverseCurrentApplicationShortcutIsDerived) {
    using C = ShortcutConfiguration;
    EXPECT_EQ(C::reverseOfCurrentApplicationShortcut(KeyboardShortcut(keys::grave, cmd, "`")),
              KeyboardShortcut(keys::grave, cmd | shift, "`"));
    EXPECT_EQ(C::reverseOfCurrentApplicationShortcut(KeyboardShortcut(keys::grave, cmd | opt, "`")),
              KeyboardShortcut(keys::grave, cmd | opt | shift, "`"));
    EXPECT_FALSE(
        C::reverseOfCurrentApplicationShortcut(KeyboardShortcut(keys::grave, cmd | shift, "`")));
    EXPECT_FALSE(C::reverseOfCurrentApplicationShortcut(std::nullopt));
}

TEST(ShortcutInterceptorLifecycleTest, StartSuspendsTheSystemSwitcherAndStopRestoresIt) {
    InterceptorWorld world;
    EXPECT_EQ(hotKeyEnabled(*world.desktop, 1), std::optional<bool>(false));
    EXPECT_EQ(hotKeyEnabled(*world.desktop, 2), std::optional<bool>(false));
    EXPECT_EQ(world.suspension->suspendedHotKeyIdentifiers(), (std::vector<std::int32_t>{1, 2}));
    world.interceptor->stop();
    EXPECT_EQ(hotKeyEnabled(*world.desktop, 1), std::optional<bool>(true));
    EXPECT_EQ(hotKeyEnabled(*world.desktop, 2), std::optional<bool>(true));
    EXPECT_FALSE(world.defaults->object(SystemHotKeySuspension::defaultsKey));
    EXPECT_TRUE(world.keyboard().registeredHotKeys().empty());
}

TEST(ShortcutInterceptorLifecycleTest, SecureInputHotKeysOpenTheSwitcherWhileTheTapIsBlind) {
    InterceptorWorld world;
    world.keyboard().setSecureEventInput(true);
    world.interceptor->refreshSecureInputState();
    EXPECT_TRUE(world.panel->secureInput);
    world.panel->take();
    // Key downs no longer reach the tap; the hot key brings the press.
    EXPECT_FALSE(world.down(keys::tab, cmd));
    world.run();
    EXPECT_EQ(world.phase().kind, K::pending);
    // Flag changes still reach it: the release is a quick tap.
    world.panel->preparationReady = true;
    world.flags(0);
    world.run();
    const Strings commands = world.panel->take();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "activateQuickly forward"), 1);

    // Presses of other programs' hot keys, or of unknown numbers, are not ours.
    world.keyboard().pressHotKey(HotKeyID{0x41424344, 1});
    world.keyboard().pressHotKey(HotKeyID{SecureInputHotKeys::signature, 6});
    world.keyboard().pressHotKey(std::nullopt);
    world.run();
    const auto statuses = world.keyboard().hotKeyStatuses();
    ASSERT_EQ(statuses.size(), 4u);
    EXPECT_EQ(statuses[0], HotKeyStatus::noError);
    EXPECT_EQ(statuses[1], HotKeyStatus::eventNotHandled);
    EXPECT_EQ(statuses[2], HotKeyStatus::eventNotHandled);
    EXPECT_EQ(statuses[3], HotKeyStatus::eventNotHandled);

    // Without Secure Input a hot-key press is ignored.
    world.keyboard().setSecureEventInput(false);
    world.panel->take();
    world.keyboard().pressHotKey(HotKeyID{SecureInputHotKeys::signature, 1});
    world.run();
    EXPECT_EQ(world.phase().kind, K::idle);
    EXPECT_TRUE(world.panel->take().empty());
}

TEST(ShortcutInterceptorLifecycleTest, ARemoteClientFrontmostUnregistersTheHotKeysOnly) {
    InterceptorWorld world;
    // Forward, reverse and the two current-application shortcuts.
    ASSERT_EQ(world.keyboard().registeredHotKeys().size(), 4u);
    ApplicationSpec clientSpec;
    clientSpec.bundleIdentifier = "com.microsoft.rdc.macos";
    clientSpec.name = "Remote Desktop";
    const auto client = world.desktop->launch(clientSpec);
    world.desktop->activate(client);
    world.run();
    EXPECT_TRUE(world.keyboard().registeredHotKeys().empty());
    EXPECT_EQ(hotKeyEnabled(*world.desktop, 1), std::optional<bool>(false));

    ApplicationSpec editorSpec;
    editorSpec.bundleIdentifier = "com.example.editor";
    editorSpec.name = "Editor";
    const auto editor = world.desktop->launch(editorSpec);
    world.desktop->activate(editor);
    world.run();
    EXPECT_EQ(world.keyboard().registeredHotKeys().size(), 4u);

    // Started with the client frontmost, nothing is registered.
    world.interceptor->stop();
    world.desktop->activate(client);
    world.run();
    EXPECT_TRUE(world.interceptor->start());
    EXPECT_TRUE(world.keyboard().registeredHotKeys().empty());
}

TEST(ShortcutInterceptorLifecycleTest, LockingTheScreenClosesTheSessionAtTheNextRefresh) {
    InterceptorWorld world;
    world.reach(K::visible);
    world.desktop->lockScreen();
    world.run();
    world.interceptor->refreshSecureInputState();
    world.run();
    EXPECT_EQ(world.phase().kind, K::idle);
}

}  // namespace
}  // namespace vorsett::test

namespace vorsett::test {
namespace {

// A damaged setting may hold a key code beyond any key (cut to 32 bits this
// one would become Tab, cut to 16 "key 65535"); it reads as no shortcut, so
// the forward shortcut is the default and registers as such.
TEST(ShortcutInterceptorLifecycleTest, OutOfRangeKeyCodesReadAsTheDefaultShortcut) {
    const std::int64_t wrapsToTab = (std::int64_t{1} << 32) + keys::tab;
    InterceptorWorld world(true, [&](AppSettings& settings) {
        settings.setForwardShortcut(KeyboardShortcut(wrapsToTab, ctrl, "\u21E5"));
        settings.setCurrentApplicationShortcut(std::nullopt);
    });
    const auto hotKeys = world.keyboard().registeredHotKeys();
    ASSERT_EQ(hotKeys.size(), 2u);
    EXPECT_EQ(hotKeys[0].keyCode, static_cast<std::uint32_t>(keys::tab));
    EXPECT_EQ(hotKeys[0].modifiers, SimulatedKeyboard::hotKeyModifiers(cmd));
    // The default opens the switcher: the key is taken, not passed on.
    EXPECT_FALSE(world.down(keys::tab, cmd));
}

}  // namespace
}  // namespace vorsett::test
