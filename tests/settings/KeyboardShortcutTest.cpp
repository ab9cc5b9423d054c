#include "settings/KeyboardShortcut.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/KeyboardLayout.h"
#include "platform/Strings.h"
#include "platform/VirtualRuntime.h"
#include "support/ModifierKeys.h"

#include <string>
#include <vector>

namespace vorsett {
namespace {

using test::cmd;
using test::ctrl;
using test::opt;
using test::shift;

const std::string tabGlyph = "\u21E5";

// Opening shortcuts -------------------------------------------------------

struct OpeningCase {
    const char* name;
    std::int64_t keyCode;
    std::uint64_t modifiers;
    bool valid;
};

void PrintTo(const OpeningCase& c, std::ostream* os) {
    *os << c.name;
}

class OpeningShortcutTest : public ::testing::TestWithParam<OpeningCase> {};

TEST_P(OpeningShortcutTest, AppliesTheOpeningRule) {
    const OpeningCase& c = GetParam();
    EXPECT_EQ(
        KeyboardShortcut::isValidOpeningShortcut(KeyboardShortcut(c.keyCode, c.modifiers, "X")),
        c.valid);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OpeningShortcutTest,
    ::testing::Values(
        OpeningCase{"CommandTab", 48, cmd, true},
        OpeningCase{"CommandShiftTab", 48, cmd | shift, true},
        OpeningCase{"OptionTab", 48, opt, true}, OpeningCase{"ControlF1", 122, ctrl, true},
        OpeningCase{"CommandS", 1, cmd, false}, OpeningCase{"CommandComma", 43, cmd, false},
        OpeningCase{"CommandOne", 18, cmd, false}, OpeningCase{"CommandFive", 23, cmd, false},
        OpeningCase{"CommandNine", 25, cmd, false},
        OpeningCase{"CommandShiftS", 1, cmd | shift, true}, OpeningCase{"ControlS", 1, ctrl, true},
        OpeningCase{"CommandZero", 29, cmd, true},
        // Command with a stray bit is no longer "command alone".
        OpeningCase{"CommandCapsLockS", 1, cmd | ModifierFlags::capsLock, true},
        OpeningCase{"OptionReturn", 36, opt, false}, OpeningCase{"ControlEscape", 53, ctrl, false},
        OpeningCase{"CommandKeypadEnter", 76, cmd, false},
        OpeningCase{"CommandUpArrow", 126, cmd, false},
        OpeningCase{"CommandDownArrow", 125, cmd, false},
        OpeningCase{"CommandLeftArrow", 123, cmd, true}, OpeningCase{"ShiftTab", 48, shift, false},
        OpeningCase{"ShiftA", 0, shift, false}, OpeningCase{"NoModifiers", 48, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Overlay and application keys --------------------------------------------

TEST(KeyboardShortcutTest, OverlayKeyStatus) {
    const std::vector<KeyboardShortcut> none;
    const std::vector<KeyboardShortcut> commandR{KeyboardShortcut(15, cmd, "R")};
    EXPECT_EQ(KeyboardShortcut::overlayKeyStatus(15, 0, none), KeyStatus::available);
    EXPECT_EQ(KeyboardShortcut::overlayKeyStatus(15, shift, none), KeyStatus::unavailable);
    EXPECT_EQ(KeyboardShortcut::overlayKeyStatus(48, 0, none), KeyStatus::unavailable);
    // Only key codes are compared.
    EXPECT_EQ(KeyboardShortcut::overlayKeyStatus(15, 0, commandR), KeyStatus::conflict);
    // An unavailable key is unavailable even when it also conflicts.
    EXPECT_EQ(KeyboardShortcut::overlayKeyStatus(15, cmd, commandR), KeyStatus::unavailable);
}

TEST(KeyboardShortcutTest, EveryReservedKeyIsRefusedAsOverlayKey) {
    EXPECT_EQ(KeyboardShortcut::reservedKeyCodes().size(), 19u);
    for (std::int64_t code : KeyboardShortcut::reservedKeyCodes()) {
        EXPECT_FALSE(KeyboardShortcut::isAllowedOverlayKey(code, 0)) << code;
    }
    for (std::int64_t code : {0, 15, 29, 49, 122}) {
        EXPECT_TRUE(KeyboardShortcut::isAllowedOverlayKey(code, 0)) << code;
    }
}

struct ApplicationKeyCase {
    const char* name;
    std::int64_t keyCode;
    std::uint64_t modifiers;
    bool allowedWithDigits;
    bool allowedWithoutDigits;
};

void PrintTo(const ApplicationKeyCase& c, std::ostream* os) {
    *os << c.name;
}

class ApplicationKeyTest : public ::testing::TestWithParam<ApplicationKeyCase> {};

TEST_P(ApplicationKeyTest, AppliesTheApplicationKeyRule) {
    const ApplicationKeyCase& c = GetParam();
    EXPECT_EQ(KeyboardShortcut::isAllowedApplicationKey(true, c.keyCode, c.modifiers),
              c.allowedWithDigits);
    EXPECT_EQ(KeyboardShortcut::isAllowedApplicationKey(false, c.keyCode, c.modifiers),
              c.allowedWithoutDigits);
    auto expected = [](bool allowed) {
        return allowed ? KeyStatus::available : KeyStatus::unavailable;
    };
    EXPECT_EQ(KeyboardShortcut::applicationKeyStatus(true, c.keyCode, c.modifiers, {}),
              expected(c.allowedWithDigits));
    EXPECT_EQ(KeyboardShortcut::applicationKeyStatus(false, c.keyCode, c.modifiers, {}),
              expected(c.allowedWithoutDigits));
}

INSTANTIATE_TEST_SUITE_P(Table, ApplicationKeyTest,
                         ::testing::Values(ApplicationKeyCase{"LetterQ", 12, 0, true, true},
                                           ApplicationKeyCase{"DigitOne", 18, 0, true, false},
                                           ApplicationKeyCase{"DigitSix", 22, 0, true, false},
                                           ApplicationKeyCase{"DigitNine", 25, 0, true, false},
                                           ApplicationKeyCase{"DigitZero", 29, 0, true, true},
                                           ApplicationKeyCase{"ShiftQ", 12, shift, false, false},
                                           ApplicationKeyCase{"ShiftOne", 18, shift, false, false},
                                           ApplicationKeyCase{"Tab", 48, 0, false, false},
                                           ApplicationKeyCase{"Return", 36, 0, false, false},
                                           ApplicationKeyCase{"Escape", 53, 0, false, false},
                                           ApplicationKeyCase{"LeftArrow", 123, 0, false, false},
                                           ApplicationKeyCase{"S", 1, 0, false, false},
                                           ApplicationKeyCase{"Comma", 43, 0, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KeyboardShortcutTest, ApplicationKeyConflictComparesKeyCodesOnly) {
    std::vector<KeyboardShortcut> among{KeyboardShortcut(12, 0, "Q"),
                                        KeyboardShortcut(20, cmd, "3")};
    EXPECT_EQ(KeyboardShortcut::applicationKeyStatus(true, 12, 0, among), KeyStatus::conflict);
    EXPECT_EQ(KeyboardShortcut::applicationKeyStatus(true, 20, 0, among), KeyStatus::conflict);
    EXPECT_EQ(KeyboardShortcut::applicationKeyStatus(false, 20, 0, among), KeyStatus::unavailable);
    EXPECT_EQ(KeyboardShortcut::applicationKeyStatus(true, 13, 0, among), KeyStatus::available);
}

// Events -------------------------------------------------------------------

KeyEvent keyDown(std::uint16_t keyCode, std::uint64_t flags, std::optional<std::string> chars) {
    KeyEvent event;
    event.type = KeyEvent::Type::keyDown;
    event.keyCode = keyCode;
    event.modifierFlags = flags;
    event.characters = chars;
    event.charactersIgnoringModifiers = chars;
    return event;
}

TEST(KeyboardShortcutTest, KeyDownKeepsOnlyTheFourModifiersAndPrefersTheGlyphTable) {
    auto shortcut = KeyboardShortcut::fromEvent(
        keyDown(48, cmd | shift | ModifierFlags::capsLock | ModifierFlags::function, "\t"));
    ASSERT_TRUE(shortcut);
    EXPECT_EQ(shortcut->keyCode, 48);
    EXPECT_EQ(shortcut->modifierRawValue, 0x120000u);
    EXPECT_EQ(shortcut->keyLabel, tabGlyph);
    EXPECT_EQ(shortcut->displayString(), "Shift+Alt+Tab");
}

TEST(KeyboardShortcutTest, KeyDownLabelIsTheUpperCasedCharacter) {
    auto a = KeyboardShortcut::fromEvent(keyDown(0, opt, "a"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->keyLabel, "A");
    // Default Unicode case mapping, not a language's rules: i becomes I, and
    // sharp s becomes two letters.
    EXPECT_EQ(KeyboardShortcut::fromEvent(keyDown(34, 0, "i"))->keyLabel, "I");
    EXPECT_EQ(KeyboardShortcut::fromEvent(keyDown(27, 0, "\u00DF"))->keyLabel, "SS");
    EXPECT_EQ(KeyboardShortcut::fromEvent(keyDown(41, 0, "\u00E9"))->keyLabel, "\u00C9");
}

TEST(KeyboardShortcutTest, OnlyKeyDownsWithALabelMakeAShortcut) {
    KeyEvent up = keyDown(0, cmd, "a");
    up.type = KeyEvent::Type::keyUp;
    EXPECT_FALSE(KeyboardShortcut::fromEvent(up));
    KeyEvent flags = keyDown(56, shift, std::nullopt);
    flags.type = KeyEvent::Type::flagsChanged;
    EXPECT_FALSE(KeyboardShortcut::fromEvent(flags));
    EXPECT_FALSE(KeyboardShortcut::fromEvent(keyDown(10, cmd, "")));
    EXPECT_FALSE(KeyboardShortcut::fromEvent(keyDown(10, cmd, std::nullopt)));
    // A special key needs no characters.
    auto f1 = KeyboardShortcut::fromEvent(keyDown(122, ctrl, std::nullopt));
    ASSERT_TRUE(f1);
    EXPECT_EQ(f1->keyLabel, "F1");
}

// A layout that types one key in a language with its own case rules, and
// one that returns broken text.
class TestLayout final : public KeyboardLayout {
  public:
    std::optional<std::string> displayText(std::uint16_t keyCode) const override {
        switch (keyCode) {
            case 34:
                return "i";
            case 41:
                return "\u00F6";
            case 42:
                return "\xC3";
            case 99:
                return "";
            default:
                return AnsiKeyboardLayout().displayText(keyCode);
        }
    }
};

class KeyLabelTest : public testing::Test {
  protected:
    std::optional<std::string> labelOnMainQueue(std::int64_t keyCode) {
        std::optional<std::string> label;
        runtime->mainQueue()->async(
            [&label, keyCode] { label = KeyboardShortcut::keyLabelForKeyCode(keyCode); });
        runtime->runUntilIdle();
        return label;
    }

    std::shared_ptr<VirtualRuntime> runtime = std::make_shared<VirtualRuntime>();
    ScopedInstall<Runtime> installRuntime{runtime};
    ScopedInstall<KeyboardLayout> installLayout{std::make_shared<TestLayout>()};
};

TEST_F(KeyLabelTest, UpperCasesWhatTheKeyTypesInTheCurrentLayout) {
    EXPECT_EQ(labelOnMainQueue(0), "A");
    EXPECT_EQ(labelOnMainQueue(50), "`");
    EXPECT_EQ(labelOnMainQueue(34), "I");
    EXPECT_EQ(labelOnMainQueue(41), "\u00D6");
    // Broken text is repaired rather than passed on.
    EXPECT_EQ(labelOnMainQueue(42), "\uFFFD");
    // The glyph table is not consulted: Tab gives its control character.
    EXPECT_EQ(labelOnMainQueue(48), "\t");
}

TEST_F(KeyLabelTest, NothingOutsideTheMainThreadOrTheKeyCodeRange) {
    std::optional<std::string> fromWorker = "unset";
    runtime->makeQueue("worker", QualityOfService::userInitiated)->async([&fromWorker] {
        fromWorker = KeyboardShortcut::keyLabelForKeyCode(0);
    });
    runtime->runUntilIdle();
    EXPECT_EQ(fromWorker, std::nullopt);
    for (std::int64_t code : {-1, 70000, 65536}) {
        EXPECT_EQ(labelOnMainQueue(code), std::nullopt) << code;
    }
    // Keys the layout does not translate, or translates to nothing.
    EXPECT_EQ(labelOnMainQueue(99), std::nullopt);
    EXPECT_EQ(labelOnMainQueue(122), std::nullopt);
}

TEST_F(KeyLabelTest, NothingWithoutAKeyboardLayout) {
    ScopedInstall<KeyboardLayout> none{nullptr};
    EXPECT_EQ(labelOnMainQueue(0), std::nullopt);
}

// Values -------------------------------------------------------------------

TEST(KeyboardShortcutTest, DisplayStringNamesKeysAsALinuxDesktopWritesThem) {
    std::uint64_t all = ctrl | opt | shift | cmd;
    const std::vector<std::pair<KeyboardShortcut, std::string>> cases = {
        {KeyboardShortcut(40, all, "K"), "Ctrl+Super+Shift+Alt+K"},
        {KeyboardShortcut(40, opt | ctrl, "K"), "Ctrl+Super+K"},
        {KeyboardShortcut(15, 0, "R"), "R"},
        // Keys that type nothing are stored with a symbol and shown by name.
        {KeyboardShortcut(48, cmd, tabGlyph), "Alt+Tab"},
        {KeyboardShortcut(53, ctrl, "\u238B"), "Ctrl+Esc"},
        {KeyboardShortcut(36, 0, "\u21A9"), "Return"},
        {KeyboardShortcut(123, shift, "\u2190"), "Shift+Left"},
        {KeyboardShortcut(122, cmd, "F1"), "Alt+F1"},
        // A label that is not the key's symbol is the user's own and shown as stored.
        {KeyboardShortcut(48, cmd, "T"), "Alt+T"},
        // The number shortcuts of the overlay's rows.
        {KeyboardShortcut(0, cmd, "3"), "Alt+3"},
    };
    for (const auto& [shortcut, text] : cases) {
        EXPECT_EQ(shortcut.displayString(), text) << shortcut.keyLabel;
        EXPECT_EQ(shortcut.displayString().find_first_of("\xE2"), std::string::npos)
            << "no symbol of another system in " << shortcut.displayString();
    }
}

TEST(KeyboardShortcutTest, ShiftVariantAddsShiftAndDropsOtherBits) {
    KeyboardShortcut forward(48, opt | ModifierFlags::capsLock, tabGlyph);
    EXPECT_EQ(forward.shiftVariant(), KeyboardShortcut(48, opt | shift, tabGlyph));
    KeyboardShortcut commandShift(50, cmd | shift, "`");
    EXPECT_EQ(commandShift.shiftVariant(), commandShift);
}

TEST(KeyboardShortcutTest, SpokenDescriptionNamesModifiersThenTheKey) {
    EXPECT_EQ(
        KeyboardShortcut(40, ctrl | opt, "K").spokenDescription(),
        localizedString("modifier_control") + " " + localizedString("modifier_option") + " K");
    EXPECT_EQ(KeyboardShortcut(49, cmd, "\u2423").spokenDescription(),
              localizedString("modifier_command") + " " + localizedString("key_space"));
    EXPECT_EQ(KeyboardShortcut(48, cmd | shift | ctrl | opt, tabGlyph).spokenDescription(),
              "Control Super Shift Alt Tab");
    // Without modifiers only the key is spoken.
    EXPECT_EQ(KeyboardShortcut(15, 0, "R").spokenDescription(), "R");
    EXPECT_EQ(KeyboardShortcut(122, 0, "F1").spokenDescription(), "F1");
}

// JSON ---------------------------------------------------------------------

TEST(KeyboardShortcutTest, JSONRoundTrip) {
    for (const KeyboardShortcut& shortcut :
         {KeyboardShortcut(48, cmd | shift, tabGlyph), KeyboardShortcut(50, cmd, "`"),
          KeyboardShortcut(-1, 0, ""), KeyboardShortcut(15, 0xFFFFFFFFFFFFFFFFull, "R")}) {
        auto text = shortcut.encoded();
        ASSERT_TRUE(text);
        EXPECT_EQ(KeyboardShortcut::decode(*text), shortcut) << *text;
    }
}

TEST(KeyboardShortcutTest, JSONHasExactlyTheThreeKeys) {
    nlohmann::json json = KeyboardShortcut(48, cmd, tabGlyph).toJSON();
    EXPECT_EQ(json, nlohmann::json::parse(
                        R"({"keyCode": 48, "modifierRawValue": 1048576, "keyLabel": "⇥"})"));
}

TEST(KeyboardShortcutTest, DecodingRejectsMissingOrMistypedKeys) {
    for (const char* text : {
             R"({"keyCode": 48, "modifierRawValue": 1048576})",
             R"({"keyCode": 48, "keyLabel": "T"})",
             R"({"modifierRawValue": 1048576, "keyLabel": "T"})",
             R"({"keyCode": "48", "modifierRawValue": 1048576, "keyLabel": "T"})",
             R"({"keyCode": 48.5, "modifierRawValue": 1048576, "keyLabel": "T"})",
             R"({"keyCode": 48, "modifierRawValue": -1, "keyLabel": "T"})",
             R"({"keyCode": 48, "modifierRawValue": 1.5, "keyLabel": "T"})",
             R"({"keyCode": 48, "modifierRawValue": 1048576, "keyLabel": 7})",
             R"({"keyCode": 48, "modifierRawValue": 1048576, "keyLabel": null})",
             R"({"keyCode": 9223372036854775808, "modifierRawValue": 0, "keyLabel": "T"})",
             R"([48, 1048576, "T"])",
             R"("T")",
             "",
             "{",
         }) {
        EXPECT_FALSE(KeyboardShortcut::decode(text)) << text;
    }
}

TEST(KeyboardShortcutTest, DecodingIgnoresExtraKeys) {
    auto shortcut = KeyboardShortcut::decode(
        R"({"keyCode": 15, "modifierRawValue": 0, "keyLabel": "R", "extra": [1, 2]})");
    EXPECT_EQ(shortcut, KeyboardShortcut(15, 0, "R"));
}

TEST(KeyboardShortcutTest, ALabelThatIsNotUTF8CannotBeEncoded) {
    EXPECT_FALSE(KeyboardShortcut(15, 0, "\xFF\xFE").encoded());
}

}  // namespace
}  // namespace vorsett
