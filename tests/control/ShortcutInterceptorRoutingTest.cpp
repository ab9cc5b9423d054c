#include <gtest/gtest.h>

#include "control/ShortcutTestSupport.h"

namespace vorsett::test {
namespace {

using K = ShortcutStateMachine::Phase::Kind;
using Strings = std::vector<std::string>;

struct RoutingCase {
    const char* name;
    K phase;
    std::uint16_t keyCode;
    std::uint64_t flags;
    bool swallowed;
    K phaseAfter;
    Strings commands;  // panel commands that follow, in order
};

// Keys in every phase: whether they pass, what they feed and what the panel
// is asked to do. The session was opened with Command-Tab (Command held).
TEST(ShortcutInterceptorRoutingTest, KeysRouteByPhase) {
    const std::vector<RoutingCase> cases{
        // Idle: everything that is no opening shortcut passes untouched.
        {"idle letter", K::idle, keys::a, 0, false, K::idle, {}},
        {"idle escape", K::idle, keys::escape, 0, false, K::idle, {}},
        {"idle command-comma", K::idle, keys::comma, cmd, false, K::idle, {}},
        {"idle return", K::idle, keys::returnKey, cmd, false, K::idle, {}},
        {"idle digit", K::idle, keys::three, cmd, false, K::idle, {}},
        {"idle forward", K::idle, keys::tab, cmd, true, K::pending, {"endSession", "prepare"}},
        {"idle reverse",
         K::idle,
         keys::tab,
         cmd | shift,
         true,
         K::pending,
         {"endSession", "prepare"}},
        {"idle tab with option", K::idle, keys::tab, opt, false, K::idle, {}},
        // Pending: the overlay is requested at once, then the key acts.
        {"pending second press",
         K::pending,
         keys::tab,
         cmd,
         true,
         K::preparing,
         {"requestOverlayOpen forward", "move forward"}},
        {"pending down",
         K::pending,
         keys::down,
         cmd,
         true,
         K::preparing,
         {"requestOverlayOpen forward", "move forward"}},
        {"pending up",
         K::pending,
         keys::up,
         cmd,
         true,
         K::preparing,
         {"requestOverlayOpen forward", "move backward"}},
        {"pending return",
         K::pending,
         keys::returnKey,
         cmd,
         true,
         K::idle,
         {"requestOverlayOpen forward", "setModifierReleaseCanCommit", "commitSelection"}},
        {"pending escape", K::pending, keys::escape, cmd, true, K::idle, {"endSession"}},
        {"pending search",
         K::pending,
         keys::s,
         cmd,
         true,
         K::preparingSearch,
         {"requestOverlayOpen forward", "beginSearch"}},
        {"pending unbound letter", K::pending, keys::q, cmd, true, K::pending, {}},
        // Visible.
        {"visible tab", K::visible, keys::tab, cmd, true, K::visible, {"move forward"}},
        {"visible shift-tab",
         K::visible,
         keys::tab,
         cmd | shift,
         true,
         K::visible,
         {"move backward"}},
        {"visible down", K::visible, keys::down, cmd, true, K::visible, {"move forward"}},
        {"visible up", K::visible, keys::up, cmd, true, K::visible, {"move backward"}},
        {"visible left", K::visible, keys::left, cmd, true, K::visible, {"showAllApplications"}},
        {"visible right",
         K::visible,
         keys::right,
         cmd,
         true,
         K::visible,
         {"showApplicationWindows"}},
        {"visible rows key", K::visible, keys::r, cmd, true, K::visible, {"cycleRows"}},
        {"visible rows key with shift",
         K::visible,
         keys::r,
         cmd | shift,
         true,
         K::visible,
         {"cycleRows"}},
        {"visible return",
         K::visible,
         keys::returnKey,
         cmd,
         true,
         K::idle,
         {"setModifierReleaseCanCommit", "commitSelection"}},
        {"visible enter",
         K::visible,
         keys::enter,
         cmd,
         true,
         K::idle,
         {"setModifierReleaseCanCommit", "commitSelection"}},
        {"visible escape",
         K::visible,
         keys::escape,
         cmd,
         true,
         K::idle,
         {"endSession", "endSession"}},
        {"visible command-comma",
         K::visible,
         keys::comma,
         cmd,
         true,
         K::idle,
         {"endSession", "endSession", "settingsRequested"}},
        {"visible command-shift-comma", K::visible, keys::comma, cmd | shift, true, K::visible, {}},
        {"visible search", K::visible, keys::s, cmd, true, K::searching, {"beginSearch"}},
        {"visible command-q",
         K::visible,
         keys::q,
         cmd,
         true,
         K::idle,
         {"endSession", "endSession", "quitRequested"}},
        {"visible command-shift-q", K::visible, keys::q, cmd | shift, true, K::visible, {}},
        {"visible unbound letter", K::visible, keys::a, cmd, true, K::visible, {}},
        // The keys that open a context menu open the overlay's menu.
        {"visible menu key",
         K::visible,
         keys::contextMenu,
         cmd,
         false,
         K::visible,
         {"openApplicationMenu"}},
        {"visible shift-F10",
         K::visible,
         keys::f10,
         cmd | shift,
         false,
         K::visible,
         {"openApplicationMenu"}},
        {"visible F10", K::visible, keys::f10, cmd, true, K::visible, {}},
        {"held menu key",
         K::heldOpen,
         keys::contextMenu,
         0,
         false,
         K::heldOpen,
         {"openApplicationMenu"}},
        {"pending menu key", K::pending, keys::contextMenu, cmd, true, K::pending, {}},
        {"visible zero", K::visible, keys::zero, cmd, true, K::visible, {}},
        // Held open: the overlay stays after the release.
        {"held down", K::heldOpen, keys::down, 0, true, K::heldOpen, {"move forward"}},
        {"held return",
         K::heldOpen,
         keys::returnKey,
         0,
         true,
         K::idle,
         {"setModifierReleaseCanCommit", "commitSelection"}},
        // Searching, the field not ready yet: navigation is buffered, letters too.
        {"searching letter", K::searching, keys::a, cmd & 0, true, K::searching, {}},
        {"searching tab", K::searching, keys::tab, 0, true, K::searching, {}},
        {"searching command-tab moves", K::searching, keys::tab, cmd, true, K::searching, {}},
        {"searching command-q",
         K::searching,
         keys::q,
         cmd,
         true,
         K::idle,
         {"endSession", "endSession", "quitRequested"}},
        {"searching left", K::searching, keys::left, 0, true, K::searching, {}},
        {"searching escape",
         K::searching,
         keys::escape,
         0,
         true,
         K::idle,
         {"endSession", "endSession"}},
        {"searching command-comma",
         K::searching,
         keys::comma,
         cmd,
         true,
         K::idle,
         {"endSession", "endSession", "settingsRequested"}},
        {"preparing search left", K::preparingSearch, keys::left, 0, true, K::preparingSearch, {}},
    };
    for (const RoutingCase& c : cases) {
        SCOPED_TRACE(c.name);
        InterceptorWorld world;
        world.reach(c.phase);
        ASSERT_EQ(world.phase().kind, c.phase);
        world.panel->take();
        const bool passed = world.down(c.keyCode, c.flags);
        EXPECT_EQ(!passed, c.swallowed);
        world.run();
        EXPECT_EQ(world.phase().kind, c.phaseAfter);
        EXPECT_EQ(world.panel->take(), c.commands);
        // A swallowed key-down has its key-up swallowed too; a passed one not.
        EXPECT_EQ(!world.up(c.keyCode, c.flags), c.swallowed);
    }
}

// While the overlay's menu is open it has the keyboard: its keys pass to it
// and drive nothing of the session; once it has closed, they do again.
TEST(ShortcutInterceptorRoutingTest, WhileTheOverlaysMenuIsOpenItsKeysReachIt) {
    InterceptorWorld world;
    world.reach(K::visible);
    world.panel->take();
    ASSERT_TRUE(world.panel->applicationMenuDidChange);
    world.panel->applicationMenuDidChange(true);
    for (std::uint16_t key : {keys::down, keys::up, keys::returnKey, keys::a}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(world.down(key, cmd));
        EXPECT_TRUE(world.up(key, cmd));
        world.run();
        EXPECT_EQ(world.panel->take(), Strings{});
        EXPECT_EQ(world.phase().kind, K::visible);
    }
    // Escape and the key equivalents the menu shows close it with the
    // overlay, whose modifier keeps them from the menu; they are not kept
    // either, so the tap never takes the keyboard back from the menu.
    struct Case {
        std::uint16_t key;
        Strings commands;
    } cases[] = {
        {keys::escape, {"cancelTracking", "endSession", "cancelTracking", "endSession"}},
        {keys::q,
         {"cancelTracking", "endSession", "cancelTracking", "endSession", "quitRequested"}},
        {keys::comma,
         {"cancelTracking", "endSession", "cancelTracking", "endSession", "settingsRequested"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        InterceptorWorld open;
        open.reach(K::visible);
        open.panel->applicationMenuDidChange(true);
        open.panel->menuOpen = true;
        open.panel->take();
        EXPECT_TRUE(open.down(c.key, cmd));
        EXPECT_TRUE(open.up(c.key, cmd));
        open.run();
        EXPECT_EQ(open.panel->take(), c.commands);
        EXPECT_EQ(open.phase().kind, K::idle);
    }

    InterceptorWorld other;
    other.reach(K::visible);
    other.panel->applicationMenuDidChange(true);
    other.panel->applicationMenuDidChange(false);
    other.panel->take();
    EXPECT_FALSE(other.down(keys::down, cmd));
    other.run();
    EXPECT_EQ(other.panel->take(), Strings{"move forward"});
}

TEST(ShortcutInterceptorRoutingTest, AutoRepeatOfTheOpeningKeyIsSwallowedUntilReleased) {
    InterceptorWorld world;
    EXPECT_FALSE(world.down(keys::tab, cmd));
    world.flags(0);  // quick tap: the session ends with Tab still down
    world.run();
    ASSERT_EQ(world.phase().kind, K::idle);
    EXPECT_FALSE(world.down(keys::tab, cmd, true));
    EXPECT_FALSE(world.down(keys::tab, 0, true));
    EXPECT_EQ(world.phase().kind, K::idle);
    EXPECT_FALSE(world.up(keys::tab));
    // Released: the next repeat-free press of Tab alone passes again.
    EXPECT_TRUE(world.down(keys::tab, 0));
    EXPECT_TRUE(world.up(keys::tab));

    // While a session is open each repeat is a new press.
    InterceptorWorld open;
    open.reach(K::visible);
    open.panel->take();
    EXPECT_FALSE(open.down(keys::tab, cmd, true));
    EXPECT_FALSE(open.down(keys::tab, cmd, true));
    open.run();
    EXPECT_EQ(open.panel->take(), (Strings{"move forward", "move forward"}));
}

TEST(ShortcutInterceptorRoutingTest, FlagChangesPassAndOnlyTheLastOpeningModifierEndsTheSession) {
    InterceptorWorld world;
    world.down(keys::tab, cmd | opt);  // not an opening shortcut
    EXPECT_EQ(world.phase().kind, K::idle);

    InterceptorWorld twoModifiers(true, [](AppSettings& settings) {
        settings.setForwardShortcut(KeyboardShortcut(keys::tab, cmd | opt, "\u21E5"));
    });
    twoModifiers.down(keys::tab, cmd | opt);
    twoModifiers.run();
    ASSERT_EQ(twoModifiers.phase().kind, K::pending);
    EXPECT_TRUE(twoModifiers.flags(cmd));  // Option released, Command still down
    twoModifiers.run();
    EXPECT_EQ(twoModifiers.phase().kind, K::pending);
    EXPECT_TRUE(twoModifiers.flags(0));
    twoModifiers.run();
    EXPECT_EQ(twoModifiers.phase().kind, K::idle);
}

TEST(ShortcutInterceptorRoutingTest, RemoteDesktopClientGetsTheShortcutUnlessASessionIsOpen) {
    InterceptorWorld world;
    world.interceptor->frontmostApplicationDidChange(std::string("com.microsoft.rdc.macos"));
    EXPECT_TRUE(world.down(keys::tab, cmd));
    EXPECT_EQ(world.phase().kind, K::idle);
    world.up(keys::tab, cmd);

    InterceptorWorld open;
    open.reach(K::visible);
    open.interceptor->frontmostApplicationDidChange(std::string("com.microsoft.rdc.macos"));
    open.panel->take();
    EXPECT_FALSE(open.down(keys::tab, cmd));
    open.run();
    EXPECT_EQ(open.panel->take(), Strings{"move forward"});
}

TEST(ShortcutInterceptorRoutingTest, DigitsSelectAndSwitchWhenNumberedShortcutsAreOn) {
    InterceptorWorld world(true, [](AppSettings& settings) {
        settings.defaults().set(AppSettings::Key::numberedShortcutsEnabled, true);
    });
    world.reach(K::visible);
    world.panel->take();
    EXPECT_FALSE(world.down(keys::three, cmd));
    world.run();
    EXPECT_EQ(world.panel->take(),
              (Strings{"selectSessionTarget 2", "setModifierReleaseCanCommit", "commitSelection"}));

    // A digit beyond the targets does nothing and leaves the overlay open.
    InterceptorWorld few(true, [](AppSettings& settings) {
        settings.defaults().set(AppSettings::Key::numberedShortcutsEnabled, true);
    });
    few.reach(K::visible);
    few.panel->targetCount = 2;
    few.panel->take();
    EXPECT_FALSE(few.down(keys::three, cmd));
    few.run();
    EXPECT_TRUE(few.panel->take().empty());
    EXPECT_EQ(few.phase().kind, K::visible);

    // Before the session exists the number waits for it.
    InterceptorWorld early(true, [](AppSettings& settings) {
        settings.defaults().set(AppSettings::Key::numberedShortcutsEnabled, true);
    });
    early.reach(K::pending);
    early.panel->take();
    early.down(keys::three, cmd);
    early.run();
    EXPECT_EQ(early.panel->take(), (Strings{"requestOverlayOpen forward", "enqueue 1 3"}));
}

TEST(ShortcutInterceptorRoutingTest, ApplicationKeysSelectTheirApplicationOutsideSearch) {
    auto configure = [](AppSettings& settings) {
        AppSettings::CollapsedApplication mail{"com.example.mail", "Mail", std::nullopt};
        settings.setApplicationKeys(
            {AppSettings::ApplicationKey{mail, KeyboardShortcut(keys::m, 0, "M")}});
    };
    InterceptorWorld world(true, configure);
    world.reach(K::visible);
    world.panel->take();
    EXPECT_FALSE(world.down(keys::m, cmd));
    world.run();
    EXPECT_EQ(world.panel->take(), Strings{"selectApplication com.example.mail"});

    InterceptorWorld searching(true, configure);
    searching.reach(K::searching);
    searching.panel->take();
    EXPECT_FALSE(searching.down(keys::m, 0, false, "m"));  // buffered as text instead
    searching.run();
    EXPECT_TRUE(searching.panel->take().empty());
}

TEST(ShortcutInterceptorRoutingTest, TheSettingsRecorderCapturesTheNextKeyDown) {
    InterceptorWorld world;
    std::vector<std::optional<KeyboardShortcut>> captured;
    world.interceptor->setShortcutCaptureHandler(
        [&](std::optional<KeyboardShortcut> shortcut) { captured.push_back(shortcut); });
    EXPECT_FALSE(world.down(keys::tab, cmd));
    EXPECT_EQ(world.phase().kind, K::idle);
    EXPECT_FALSE(world.up(keys::tab, cmd));
    world.run();
    ASSERT_EQ(captured.size(), 1u);
    ASSERT_TRUE(captured[0]);
    EXPECT_EQ(captured[0]->keyCode, keys::tab);
    EXPECT_EQ(captured[0]->modifierRawValue, cmd);

    // Once only; Escape hands over nothing.
    EXPECT_TRUE(world.down(keys::a, 0));
    world.interceptor->setShortcutCaptureHandler(
        [&](std::optional<KeyboardShortcut> shortcut) { captured.push_back(shortcut); });
    EXPECT_FALSE(world.down(keys::escape, 0));
    world.run();
    ASSERT_EQ(captured.size(), 2u);
    EXPECT_FALSE(captured[1]);
}

TEST(ShortcutInterceptorRoutingTest, TheSystemDisablingTheTapCancelsTheSessionAndReEnablesIt) {
    InterceptorWorld world;
    LogCapture logs;
    world.reach(K::visible);
    world.panel->take();
    world.keyboard().disableTaps(EventTapType::tapDisabledByTimeout);
    world.run();
    EXPECT_EQ(world.phase().kind, K::idle);
    const Strings commands = world.panel->take();
    EXPECT_NE(std::find(commands.begin(), commands.end(), "endSession"), commands.end());
    EXPECT_EQ(std::find(commands.begin(), commands.end(), "commitSelection"), commands.end());
    EXPECT_TRUE(logs.contains("The system disabled the event tap; Vorsett enabled it again"));
    // Enabled again: the next press is filtered.
    EXPECT_FALSE(world.down(keys::tab, cmd));
}

}  // namespace
}  // namespace vorsett::test

namespace vorsett::test {
namespace {

TEST(ShortcutInterceptorRoutingTest, TheCurrentApplicationShortcutOpensAFilteredSession) {
    InterceptorWorld world;
    EXPECT_FALSE(world.down(keys::grave, cmd));
    world.run();
    EXPECT_EQ(world.panel->take(),
              (Strings{"endSession", "filterToFrontmostApplication", "prepare"}));
    EXPECT_EQ(world.panel->overlaySearchShortcut, KeyboardShortcut(keys::s, cmd, "S"));
    EXPECT_EQ(world.panel->overlayRowsShortcut, KeyboardShortcut(keys::r, cmd, "R"));
    // Live during its own session (no group toggle key shares its key).
    EXPECT_FALSE(world.down(keys::grave, cmd | shift));
    world.run();
    EXPECT_EQ(world.panel->take(), (Strings{"requestOverlayOpen forward", "move backward"}));

    // During a plain session the current-application shortcut is just a key.
    InterceptorWorld plain;
    plain.reach(K::visible);
    plain.panel->take();
    EXPECT_FALSE(plain.down(keys::grave, cmd));
    plain.run();
    EXPECT_TRUE(plain.panel->take().empty());
}

}  // namespace
}  // namespace vorsett::test
