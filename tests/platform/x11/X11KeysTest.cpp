#include "platform/x11/X11Keys.h"

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include "platform/KeyEvent.h"
#include "support/desktop/XvfbDesktop.h"

namespace vorsett {
namespace {

using test::XvfbDesktop;

TEST(X11KeysTest, OrdinaryKeysByPositionModifiersByMeaning) {
    struct Case {
        xcb_keycode_t keycode;
        xkb_keysym_t keysym;
        std::optional<std::uint16_t> expected;
    };
    const Case cases[] = {
        {38, XKB_KEY_a, 0},        // A
        {38, XKB_KEY_q, 0},        // the A position types q on AZERTY: still A
        {23, XKB_KEY_Tab, 48},     // Tab
        {9, XKB_KEY_Escape, 53},   // Escape
        {36, XKB_KEY_Return, 36},  // Return
        {113, XKB_KEY_Left, 123},  // arrows
        {111, XKB_KEY_Up, 126},
        {64, XKB_KEY_Alt_L, 55},  // Alt is Command
        {108, XKB_KEY_Alt_R, 54},
        {133, XKB_KEY_Super_L, 58},  // Super is Option
        {37, XKB_KEY_Control_L, 59},
        {50, XKB_KEY_Shift_L, 56},
        {66, XKB_KEY_Caps_Lock, 57},
        {64, XKB_KEY_Super_L, 58},  // a remapped Alt key counts as what it now does
        {255, XKB_KEY_NoSymbol, std::nullopt},
        {3, XKB_KEY_NoSymbol, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(X11Keys::virtualKeyCode(c.keycode, c.keysym), c.expected) << int(c.keycode);
    }
    // Every ordinary key found by position goes back to the same X key.
    for (std::uint16_t code : {0, 12, 29, 36, 48, 49, 53, 123, 126, 122, 111}) {
        std::optional<xcb_keycode_t> keycode = X11Keys::keycodeAt(code);
        ASSERT_TRUE(keycode) << code;
        EXPECT_EQ(X11Keys::virtualKeyCode(*keycode, XKB_KEY_NoSymbol), code);
    }
    EXPECT_EQ(X11Keys::keycodeAt(55), std::nullopt);  // Command has no fixed position
}

TEST(X11KeysTest, ModifierStatesAndFlags) {
    const std::pair<std::uint16_t, std::uint64_t> cases[] = {
        {0, 0},
        {XCB_MOD_MASK_1, ModifierFlags::command},
        {XCB_MOD_MASK_4, ModifierFlags::option},
        {XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT, ModifierFlags::command | ModifierFlags::shift},
        {XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_LOCK,
         ModifierFlags::control | ModifierFlags::capsLock},
    };
    for (const auto& [state, flags] : cases) {
        EXPECT_EQ(X11Keys::modifierFlags(state), flags);
        EXPECT_EQ(X11Keys::modifierState(flags), state);
    }
    // Num Lock (Mod2) and pointer buttons do not count.
    EXPECT_EQ(
        X11Keys::modifierFlags(std::uint16_t(XCB_MOD_MASK_2) | std::uint16_t(XCB_BUTTON_MASK_1) |
                               std::uint16_t(XCB_MOD_MASK_1)),
        ModifierFlags::command);
    EXPECT_EQ(X11Keys::modifierFlagOfKey(54), ModifierFlags::command);
    EXPECT_EQ(X11Keys::modifierFlagOfKey(61), ModifierFlags::option);
    EXPECT_EQ(X11Keys::modifierFlagOfKey(48), 0u);
}

TEST(X11KeyboardLayoutTest, LabelsFollowTheUsersLayout) {
    std::string whyNot;
    std::unique_ptr<XvfbDesktop> desktop = XvfbDesktop::start(whyNot);
    ASSERT_TRUE(desktop) << whyNot;
    std::shared_ptr<X11Connection> connection = X11Connection::open(desktop->display());
    ASSERT_EQ(desktop->run({"setxkbmap", "-display", desktop->display(), "us"}), 0);
    std::unique_ptr<X11KeyboardLayout> layout = X11KeyboardLayout::load(connection);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->displayText(0), "a");
    EXPECT_EQ(layout->displayText(6), "z");
    EXPECT_EQ(layout->displayText(50), "`");
    EXPECT_EQ(layout->displayText(55), std::nullopt);

    // On a German layout the key in the Z position types y, and the key left
    // of 1 is a dead circumflex.
    ASSERT_EQ(desktop->run({"setxkbmap", "-display", desktop->display(), "de"}), 0);
    ASSERT_TRUE(layout->reload());
    EXPECT_EQ(layout->displayText(6), "y");
    EXPECT_EQ(layout->displayText(16), "z");
    EXPECT_EQ(layout->displayText(50), "^");
}

}  // namespace
}  // namespace vorsett
