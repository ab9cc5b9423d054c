#include "platform/x11/X11KeyboardMonitor.h"

#include <gtest/gtest.h>

#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>
#include <mutex>

#include "platform/x11/X11KeyGrabs.h"
#include "support/desktop/XvfbDesktop.h"

namespace vorsett {
namespace {

using test::XvfbDesktop;

class X11KeyboardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string whyNot;
        desktop = XvfbDesktop::start(whyNot);
        ASSERT_TRUE(desktop) << whyNot;
        ASSERT_EQ(desktop->run({"setxkbmap", "-display", desktop->display(), "us"}), 0);
        connection = X11Connection::open(desktop->display());
        layout = X11KeyboardLayout::load(connection);
        ASSERT_TRUE(layout);
    }

    std::unique_ptr<XvfbDesktop> desktop;
    std::shared_ptr<X11Connection> connection;
    std::shared_ptr<X11KeyboardLayout> layout;
};

std::string describe(const KeyEvent& event) {
    const char* type = event.type == KeyEvent::Type::keyDown ? "down"
                       : event.type == KeyEvent::Type::keyUp ? "up"
                                                             : "flags";
    std::string text = std::string(type) + " " + std::to_string(event.keyCode) + " " +
                       std::to_string(event.modifierFlags);
    if (event.isAutoRepeat) {
        text += " repeat";
    }
    return text;
}

TEST_F(X11KeyboardTest, SeesAHeldChordAsFlagChangesAroundTheKey) {
    std::mutex mutex;
    std::vector<std::string> seen;
    std::vector<KeyEvent> events;
    std::string whyNot;
    auto monitor = X11KeyboardMonitor::start(
        desktop->display(), layout,
        [&](const KeyEvent& event, xcb_timestamp_t) {
            std::lock_guard lock(mutex);
            seen.push_back(describe(event));
            events.push_back(event);
        },
        whyNot);
    ASSERT_TRUE(monitor) << whyNot;

    desktop->run({"xdotool", "keydown", "alt", "key", "Tab", "key", "shift+Tab", "keyup", "alt",
                  "key", "Escape"});
    const std::string command = std::to_string(ModifierFlags::command);
    const std::string commandShift = std::to_string(ModifierFlags::command | ModifierFlags::shift);
    const std::vector<std::string> expected = {
        "flags 55 " + command,
        "down 48 " + command,
        "up 48 " + command,
        "flags 56 " + commandShift,
        "down 48 " + commandShift,
        // The tool lets go of Shift before Tab.
        "flags 56 " + command,
        "up 48 " + command,
        "flags 55 0",
        "down 53 0",
        "up 53 0",
    };
    ASSERT_TRUE(XvfbDesktop::waitFor([&] {
        std::lock_guard lock(mutex);
        return seen.size() >= expected.size();
    }));
    std::lock_guard lock(mutex);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(events[1].characters, "\t");
    EXPECT_EQ(events[8].characters, "\x1B");
}

TEST_F(X11KeyboardTest, AHeldKeyRepeats) {
    std::mutex mutex;
    std::vector<std::string> seen;
    std::string whyNot;
    auto monitor = X11KeyboardMonitor::start(
        desktop->display(), layout,
        [&](const KeyEvent& event, xcb_timestamp_t) {
            std::lock_guard lock(mutex);
            seen.push_back(describe(event));
        },
        whyNot);
    ASSERT_TRUE(monitor) << whyNot;
    // A second press of a key that is still down is what a held key's
    // repeat looks like to the server.
    desktop->run({"xdotool", "keydown", "Tab", "keydown", "Tab", "keyup", "Tab"});
    ASSERT_TRUE(XvfbDesktop::waitFor([&] {
        std::lock_guard lock(mutex);
        return seen.size() >= 3;
    }));
    std::lock_guard lock(mutex);
    EXPECT_EQ(seen, (std::vector<std::string>{"down 48 0", "down 48 0 repeat", "up 48 0"}));
}

// Alt and Super swapped while the program runs: the key that now types Alt
// is read as Alt (Command), not as the Super key (Option) it was at the start.
TEST_F(X11KeyboardTest, ALayoutOptionChangedAtRunTimeIsFollowed) {
    std::mutex mutex;
    std::vector<KeyEvent> seen;
    std::string whyNot;
    auto monitor = X11KeyboardMonitor::start(
        desktop->display(), layout,
        [&](const KeyEvent& event, xcb_timestamp_t) {
            std::lock_guard lock(mutex);
            seen.push_back(event);
        },
        whyNot);
    ASSERT_TRUE(monitor) << whyNot;
    ASSERT_EQ(desktop->run({"setxkbmap", "-display", desktop->display(), "-option",
                            "altwin:swap_lalt_lwin"}),
              0);
    // The tool may hold the right Alt key as well; either is Command.
    desktop->run({"xdotool", "keydown", "Alt_L", "key", "Tab", "keyup", "Alt_L"});
    auto tabDown = [&] {
        return std::find_if(seen.begin(), seen.end(), [](const KeyEvent& event) {
            return event.type == KeyEvent::Type::keyDown && event.keyCode == 48;
        });
    };
    ASSERT_TRUE(XvfbDesktop::waitFor([&] {
        std::lock_guard lock(mutex);
        return tabDown() != seen.end();
    }));
    std::lock_guard lock(mutex);
    EXPECT_EQ(tabDown()->modifierFlags, ModifierFlags::command);
    // The layout shared with the rest of the program is the new one too.
    constexpr xcb_keycode_t leftAltKey = 64;
    EXPECT_EQ(layout->keysym(leftAltKey), XKB_KEY_Super_L);
}

TEST_F(X11KeyboardTest, AShortcutAnotherProgramHoldsIsRefusedWithItsName) {
    X11KeyGrabs ours(connection, layout);
    EXPECT_EQ(ours.grab(48, ModifierFlags::command), std::nullopt);

    // Another program asking for the same chord (with Num Lock on, even) is refused...
    std::shared_ptr<X11Connection> other = X11Connection::open(desktop->display());
    X11KeyGrabs theirs(other, layout);
    std::optional<X11KeyGrabs::Refusal> refusal = theirs.grab(48, ModifierFlags::command);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->shortcut, "Alt+Tab");
    EXPECT_NE(refusal->message.find("Alt+Tab"), std::string::npos);
    EXPECT_NE(refusal->message.find("window manager"), std::string::npos);

    // ...and once we let go it can have it, while another chord was free all along.
    EXPECT_EQ(theirs.grab(48, ModifierFlags::command | ModifierFlags::shift), std::nullopt);
    ours.ungrabAll();
    EXPECT_EQ(theirs.grab(48, ModifierFlags::command), std::nullopt);
    EXPECT_EQ(ours.describe(50, ModifierFlags::control | ModifierFlags::option), "Ctrl+Super+`");
    EXPECT_EQ(ours.describe(12, ModifierFlags::command | ModifierFlags::shift), "Shift+Alt+Q");
    EXPECT_EQ(ours.describe(53, ModifierFlags::command), "Alt+Esc");
}

}  // namespace
}  // namespace vorsett
