#include "windows/ShortcutCaptures.h"

#include <gtest/gtest.h>

#include "support/ModifierKeys.h"
#include "windows/OpeningShortcutValidation.h"

namespace vorsett {
namespace shortcutcaptures_test {
namespace {

using test::cmd;
using test::ctrl;
using test::opt;
using test::shift;

KeyboardShortcut key(std::int64_t code, std::uint64_t modifiers, std::string label) {
    return KeyboardShortcut(code, modifiers, std::move(label));
}

const KeyboardShortcut commandTab = key(48, cmd, "\u21E5");
const KeyboardShortcut commandShiftTab = key(48, cmd | shift, "\u21E5");
const KeyboardShortcut commandX = key(7, cmd, "X");
const KeyboardShortcut commandShiftX = key(7, cmd | shift, "X");

struct ShortcutCapturesTest : ::testing::Test {
    std::shared_ptr<UserDefaults> defaults = UserDefaults::makeVolatile();
    AppSettings settings{defaults};
    ShortcutCaptures captures{settings};
};

TEST_F(ShortcutCapturesTest, OpeningShortcutVerdicts) {
    settings.setGroupToggleKey(key(5, 0, "G"));
    struct Case {
        KeyboardShortcut candidate;
        std::vector<KeyboardShortcut> others;
        KeyStatus expected;
    };
    const Case cases[] = {
        {key(48, shift, "\u21E5"), {}, KeyStatus::unavailable},  // Shift alone does not count
        {key(36, cmd, "\u21A9"), {}, KeyStatus::unavailable},    // Command-Return
        {key(36, opt, "\u21A9"), {}, KeyStatus::unavailable},    // Option-Return
        {key(126, ctrl, "\u2191"), {}, KeyStatus::unavailable},  // Up, any modifiers
        {key(18, cmd, "1"), {}, KeyStatus::unavailable},         // Command-1
        {key(1, cmd, "S"), {}, KeyStatus::unavailable},          // Command-S
        {key(43, cmd, ","), {}, KeyStatus::unavailable},         // Command-comma
        {key(29, cmd, "0"), {}, KeyStatus::available},           // Command-0 is free
        {key(18, opt, "1"), {}, KeyStatus::available},           // Option-1
        {key(1, cmd | shift, "S"), {}, KeyStatus::available},    // Command-Shift-S
        {commandTab, {commandTab}, KeyStatus::conflict},
        {commandTab, {commandShiftTab}, KeyStatus::available},
        // The in-overlay keys compare key codes only.
        {key(5, ctrl, "G"), {}, KeyStatus::conflict},
        {key(15, cmd | opt, "R"), {}, KeyStatus::conflict},  // the default rows cycle key R
    };
    for (const Case& c : cases) {
        EXPECT_EQ(openingShortcutStatus(c.candidate, c.others, settings), c.expected)
            << c.candidate.keyCode << " " << c.candidate.modifierRawValue;
    }
    settings.addApplicationKey({"org.example.mail", "Mail", std::nullopt});
    settings.setApplicationKey(key(46, 0, "M"), "org.example.mail");
    EXPECT_EQ(openingShortcutStatus(key(46, ctrl | opt, "M"), {}, settings), KeyStatus::conflict);
    EXPECT_EQ(refusalMessageKey(KeyStatus::conflict), "shortcut_conflict");
    EXPECT_EQ(refusalMessageKey(KeyStatus::unavailable), "shortcut_unavailable");
}

TEST_F(ShortcutCapturesTest, ATiedReverseFollowsTheForwardShortcut) {
    ShortcutCaptures::Outcome outcome = captures.captureOpeningShortcut(commandX, false);
    EXPECT_TRUE(outcome.accepted);
    EXPECT_FALSE(outcome.reverseTieChanged);
    EXPECT_EQ(settings.forwardShortcut(), commandX);
    EXPECT_EQ(settings.reverseShortcut(), commandShiftX);
}

TEST_F(ShortcutCapturesTest, ATiedForwardIsRefusedWhenItsReverseWouldConflict) {
    settings.setSearchShortcut(commandShiftX);
    ShortcutCaptures::Outcome outcome = captures.captureOpeningShortcut(commandX, false);
    EXPECT_FALSE(outcome.accepted);
    EXPECT_EQ(outcome.messageKey, "shortcut_conflict");
    EXPECT_EQ(settings.forwardShortcut(), commandTab);
    EXPECT_EQ(settings.reverseShortcut(), commandShiftTab);
}

TEST_F(ShortcutCapturesTest, AForwardShortcutWithShiftUntiesTheReverse) {
    const KeyboardShortcut commandShiftY = key(16, cmd | shift, "Y");
    ShortcutCaptures::Outcome outcome = captures.captureOpeningShortcut(commandShiftY, false);
    EXPECT_TRUE(outcome.accepted);
    EXPECT_TRUE(outcome.reverseTieChanged);
    EXPECT_EQ(settings.reverseShortcut(), commandShiftTab);
    EXPECT_TRUE(settings.hasCustomReverseShortcut());

    // Recording the forward shortcut plus Shift as the reverse ties it again.
    EXPECT_TRUE(captures.captureOpeningShortcut(commandTab, false).accepted);
    EXPECT_EQ(settings.reverseShortcut(), commandShiftTab);
    outcome = captures.captureOpeningShortcut(commandShiftTab, true);
    EXPECT_TRUE(outcome.accepted);
    EXPECT_FALSE(settings.hasCustomReverseShortcut());
}

TEST_F(ShortcutCapturesTest, ForwardAndReverseRefuseToBeCleared) {
    for (bool isReverse : {false, true}) {
        ShortcutCaptures::Outcome outcome =
            captures.captureOpeningShortcut(std::nullopt, isReverse);
        EXPECT_FALSE(outcome.accepted);
        EXPECT_EQ(outcome.messageKey, std::nullopt);
    }
    EXPECT_EQ(settings.forwardShortcut(), commandTab);
}

TEST_F(ShortcutCapturesTest, CurrentApplicationChecksItsShiftVariant) {
    settings.setSearchShortcut(commandShiftX);
    EXPECT_EQ(captures.captureCurrentApplicationShortcut(commandX).messageKey, "shortcut_conflict");
    // Its own stored shortcut and that one's shift variant never count against it.
    const KeyboardShortcut controlQ = key(12, ctrl, "Q");
    EXPECT_TRUE(captures.captureCurrentApplicationShortcut(controlQ).accepted);
    EXPECT_TRUE(captures.captureCurrentApplicationShortcut(controlQ).accepted);
    EXPECT_EQ(settings.currentApplicationShortcut(), controlQ);
}

TEST_F(ShortcutCapturesTest, EscapeClearsTheKeysThatMayBeEmpty) {
    settings.setSearchShortcut(key(3, ctrl, "F"));
    settings.setGroupToggleKey(key(5, 0, "G"));
    EXPECT_TRUE(captures.captureSearchShortcut(std::nullopt).accepted);
    EXPECT_TRUE(captures.captureCurrentApplicationShortcut(std::nullopt).accepted);
    EXPECT_TRUE(captures.captureGroupToggleKey(std::nullopt).accepted);
    EXPECT_TRUE(captures.captureRowsCycleKey(std::nullopt).accepted);
    EXPECT_EQ(settings.searchShortcut(), std::nullopt);
    EXPECT_EQ(settings.currentApplicationShortcut(), std::nullopt);
    EXPECT_EQ(settings.groupToggleKey(), std::nullopt);
    // "No key" is stored, so the default R does not come back on the next read.
    EXPECT_EQ(AppSettings(defaults).rowsCycleKey(), std::nullopt);
}

TEST_F(ShortcutCapturesTest, InOverlayKeysRefuseReservedAndTakenKeyCodes) {
    struct Case {
        KeyboardShortcut key;
        std::optional<std::string_view> message;
    };
    const Case cases[] = {
        {key(48, 0, "\u21E5"), "shortcut_unavailable"},  // Tab
        {key(76, 0, "\u2324"), "shortcut_unavailable"},  // keypad Enter
        {key(19, 0, "2"), "shortcut_unavailable"},       // a digit
        {key(15, 0, "R"), "shortcut_conflict"},          // the rows cycle key
        {key(5, 0, "G"), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(captures.captureGroupToggleKey(c.key).messageKey, c.message) << c.key.keyLabel;
    }
    EXPECT_EQ(settings.groupToggleKey(), key(5, 0, "G"));
    EXPECT_EQ(captures.captureRowsCycleKey(key(5, 0, "G")).messageKey, "shortcut_conflict");
    EXPECT_TRUE(captures.captureRowsCycleKey(key(17, 0, "T")).accepted);
    EXPECT_EQ(settings.rowsCycleKey(), key(17, 0, "T"));
}

TEST_F(ShortcutCapturesTest, ApplicationKeysAreAlwaysStoredWhenAccepted) {
    // No entry for the application yet: the record in hand makes one.
    const AppSettings::CollapsedApplication mail{"org.example.mail", "Mail", std::nullopt};
    ShortcutCaptures::Outcome outcome = captures.captureApplicationKey(key(46, 0, "M"), mail);
    EXPECT_TRUE(outcome.accepted);
    ASSERT_EQ(settings.applicationKeys().size(), 1u);
    EXPECT_EQ(settings.applicationKeys()[0].application, mail);
    EXPECT_EQ(settings.applicationKeys()[0].key, key(46, 0, "M"));

    const AppSettings::CollapsedApplication notes{"org.example.notes", "Notes", std::nullopt};
    EXPECT_EQ(captures.captureApplicationKey(key(46, 0, "M"), notes).messageKey,
              "shortcut_conflict");
    EXPECT_EQ(captures.captureApplicationKey(key(45, cmd, "N"), notes).messageKey,
              "shortcut_unavailable");
    EXPECT_FALSE(captures.captureApplicationKey(std::nullopt, notes).accepted);
    EXPECT_EQ(settings.applicationKeys().size(), 1u);
}

TEST_F(ShortcutCapturesTest, DigitKeysAndNumberedShortcutsExcludeEachOther) {
    const AppSettings::CollapsedApplication mail{"org.example.mail", "Mail", std::nullopt};
    ShortcutCaptures::Outcome outcome = captures.captureApplicationKey(key(18, 0, "1"), mail);
    EXPECT_FALSE(outcome.accepted);
    EXPECT_TRUE(outcome.digitConflict);
    EXPECT_EQ(outcome.messageKey, "settings_digit_app_key_conflict");
    EXPECT_TRUE(captures.numberedShortcuts().enabled);

    settings.defaults().set(AppSettings::Key::numberedShortcutsEnabled, false);
    EXPECT_TRUE(captures.captureApplicationKey(key(18, 0, "1"), mail).accepted);
    ShortcutCaptures::NumberedShortcuts numbered = captures.numberedShortcuts();
    EXPECT_FALSE(numbered.enabled);
    EXPECT_FALSE(numbered.on);
    EXPECT_EQ(numbered.description, "Numbers are off while Mail uses the key 1.");
}

TEST_F(ShortcutCapturesTest, RestoringDefaultsClearsKeysAndTurnsNumbersOn) {
    settings.setForwardShortcut(key(16, ctrl, "Y"));
    settings.setSearchShortcut(key(3, ctrl, "F"));
    settings.setGroupToggleKey(key(5, 0, "G"));
    settings.setRowsCycleKey(std::nullopt);
    settings.defaults().set(AppSettings::Key::numberedShortcutsEnabled, false);
    captures.captureApplicationKey(key(46, 0, "M"), {"org.example.mail", "Mail", std::nullopt});

    captures.restoreShortcutDefaults();
    EXPECT_EQ(settings.forwardShortcut(), commandTab);
    EXPECT_EQ(settings.reverseShortcut(), commandShiftTab);
    EXPECT_EQ(settings.searchShortcut(), std::nullopt);
    EXPECT_EQ(settings.currentApplicationShortcut(),
              AppSettings::defaultCurrentApplicationShortcut());
    EXPECT_EQ(settings.groupToggleKey(), std::nullopt);
    EXPECT_EQ(settings.rowsCycleKey(), AppSettings::defaultRowsCycleKey());
    EXPECT_TRUE(settings.applicationKeys().empty());
    EXPECT_TRUE(captures.numberedShortcuts().on);
}

}  // namespace
}  // namespace shortcutcaptures_test
}  // namespace vorsett
