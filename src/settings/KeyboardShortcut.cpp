#include "settings/KeyboardShortcut.h"

#include <algorithm>
#include <limits>

#include <nlohmann/json.hpp>

#include "platform/BoundedJson.h"
#include "platform/KeyboardLayout.h"
#include "platform/Runtime.h"
#include "platform/Strings.h"
#include "platform/Text.h"

namespace vorsett {

namespace {

KeyStatus keyStatus(bool allowed, std::int64_t keyCode,
                    const std::vector<KeyboardShortcut>& among) {
    if (!allowed) {
        return KeyStatus::unavailable;
    }
    bool taken = std::any_of(among.begin(), among.end(), [keyCode](const KeyboardShortcut& other) {
        return other.keyCode == keyCode;
    });
    return taken ? KeyStatus::conflict : KeyStatus::available;
}

}  // namespace

std::optional<KeyboardShortcut> KeyboardShortcut::fromEvent(const KeyEvent& event) {
    if (event.type != KeyEvent::Type::keyDown) {
        return std::nullopt;
    }
    std::int64_t keyCode = event.keyCode;
    std::string label;
    const auto& special = specialKeyLabels();
    if (auto found = special.find(keyCode); found != special.end()) {
        label = found->second;
    } else if (event.charactersIgnoringModifiers) {
        // The root case mapping, not the user's language: the label of a key
        // is the same everywhere.
        label = uppercased(*event.charactersIgnoringModifiers);
    }
    if (label.empty()) {
        return std::nullopt;
    }
    return KeyboardShortcut(keyCode, event.modifierFlags & modifierMask, std::move(label));
}

nlohmann::json KeyboardShortcut::toJSON() const {
    return nlohmann::json{
        {"keyCode", keyCode},
        {"modifierRawValue", modifierRawValue},
        {"keyLabel", keyLabel},
    };
}

std::optional<KeyboardShortcut> KeyboardShortcut::fromJSON(const nlohmann::json& json) {
    if (!json.is_object()) {
        return std::nullopt;
    }
    auto keyCode = json.find("keyCode");
    auto modifiers = json.find("modifierRawValue");
    auto label = json.find("keyLabel");
    if (keyCode == json.end() || modifiers == json.end() || label == json.end()) {
        return std::nullopt;
    }
    // A key code must fit a signed 64-bit integer; the modifiers must be a
    // non-negative integer.
    if (!keyCode->is_number_integer() ||
        (keyCode->is_number_unsigned() &&
         keyCode->get<std::uint64_t>() >
             static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))) {
        return std::nullopt;
    }
    if (!modifiers->is_number_unsigned() || !label->is_string()) {
        return std::nullopt;
    }
    return KeyboardShortcut(keyCode->get<std::int64_t>(), modifiers->get<std::uint64_t>(),
                            label->get<std::string>());
}

std::optional<KeyboardShortcut> KeyboardShortcut::fromStored(const KeyboardShortcut& stored) {
    if (!isKeyboardKeyCode(stored.keyCode)) {
        return std::nullopt;
    }
    std::string label;
    const auto& special = specialKeyLabels();
    if (auto found = special.find(stored.keyCode); found != special.end()) {
        label = found->second;
    } else if (std::optional<std::string> typed = keyLabelForKeyCode(stored.keyCode)) {
        label = *typed;
    } else {
        const std::string& kept = stored.keyLabel;
        const bool controls = std::any_of(kept.begin(), kept.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return byte < 0x20 || byte == 0x7F;
        });
        if (kept.empty() || kept.size() > maximumStoredLabelBytes || controls) {
            return std::nullopt;
        }
        label = kept;
    }
    return KeyboardShortcut(stored.keyCode, stored.modifierRawValue & modifierMask,
                            std::move(label));
}

std::optional<std::string> KeyboardShortcut::encoded() const {
    try {
        return toJSON().dump();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

std::optional<KeyboardShortcut> KeyboardShortcut::decode(const std::string& data) {
    nlohmann::json json = parseBoundedJson(data);
    if (json.is_discarded()) {
        return std::nullopt;
    }
    return fromJSON(json);
}

std::string KeyboardShortcut::displayString() const {
    // The stored label of a key that types nothing is a symbol; it is shown
    // by the name the desktop gives the key.
    std::string label = keyLabel;
    const auto& special = specialKeyLabels();
    if (auto found = special.find(keyCode); found != special.end() && found->second == keyLabel) {
        label = namedKeyName(keyCode).value_or(keyLabel);
    }
    return modifierKeyNames(modifierRawValue) + label;
}

std::string KeyboardShortcut::spokenDescription() const {
    std::vector<std::string> words;
    if (modifierRawValue & ModifierFlags::control) {
        words.push_back(localizedString("modifier_control"));
    }
    if (modifierRawValue & ModifierFlags::option) {
        words.push_back(localizedString("modifier_option"));
    }
    if (modifierRawValue & ModifierFlags::shift) {
        words.push_back(localizedString("modifier_shift"));
    }
    if (modifierRawValue & ModifierFlags::command) {
        words.push_back(localizedString("modifier_command"));
    }
    const auto& spoken = spokenKeyNames();
    auto name = spoken.find(keyLabel);
    words.push_back(name != spoken.end() ? localizedString(name->second) : keyLabel);
    std::string text;
    for (const std::string& word : words) {
        if (!text.empty()) {
            text += ' ';
        }
        text += word;
    }
    return text;
}

KeyboardShortcut KeyboardShortcut::shiftVariant() const {
    return KeyboardShortcut(
        keyCode, (modifierRawValue & commandModifierMask) | ModifierFlags::shift, keyLabel);
}

const std::set<std::int64_t>& KeyboardShortcut::reservedKeyCodes() {
    // S, the digits 1 to 9, Return, comma, Tab, Escape, keypad Enter and the
    // four arrows: the overlay itself answers to these.
    static const std::set<std::int64_t> codes{1,  18, 19, 20, 21, 22,  23,  25,  26, 28,
                                              36, 43, 48, 53, 76, 123, 124, 125, 126};
    return codes;
}

const std::set<std::int64_t>& KeyboardShortcut::digitKeyCodes() {
    static const std::set<std::int64_t> codes{18, 19, 20, 21, 23, 22, 26, 28, 25};
    return codes;
}

const std::set<std::int64_t>& KeyboardShortcut::searchFieldCommandKeyCodes() {
    // Select all, undo, cut, copy, paste, the two deletes and the two
    // horizontal arrows.
    static const std::set<std::int64_t> codes{0, 6, 7, 8, 9, 51, 117, 123, 124};
    return codes;
}

const std::map<std::int64_t, std::string>& KeyboardShortcut::specialKeyLabels() {
    static const std::map<std::int64_t, std::string> labels{
        {36, "\u21A9"},  {48, "\u21E5"},  {49, "\u2423"},  {51, "\u232B"},  {53, "\u238B"},
        {64, "F17"},     {76, "\u2324"},  {79, "F18"},     {80, "F19"},     {90, "F20"},
        {96, "F5"},      {97, "F6"},      {98, "F7"},      {99, "F3"},      {100, "F8"},
        {101, "F9"},     {103, "F11"},    {105, "F13"},    {106, "F16"},    {107, "F14"},
        {109, "F10"},    {111, "F12"},    {113, "F15"},    {115, "\u2196"}, {116, "\u21DE"},
        {117, "\u2326"}, {118, "F4"},     {119, "\u2198"}, {120, "F2"},     {121, "\u21DF"},
        {122, "F1"},     {123, "\u2190"}, {124, "\u2192"}, {125, "\u2193"}, {126, "\u2191"},
    };
    return labels;
}

const std::map<std::string, std::string>& KeyboardShortcut::spokenKeyNames() {
    static const std::map<std::string, std::string> names{
        {"\u21E5", "key_tab"},
        {"\u21A9", "key_return"},
        {"\u2423", "key_space"},
        {"\u238B", "key_escape"},
    };
    return names;
}

std::optional<std::string> KeyboardShortcut::keyLabelForKeyCode(std::int64_t keyCode) {
    // The layout belongs to the main thread; elsewhere there is no answer.
    if (!Installed<Runtime>::isInstalled() || !runtime().mainQueue()->isCurrent()) {
        return std::nullopt;
    }
    if (keyCode < 0 || keyCode > 0xFFFF || !Installed<KeyboardLayout>::isInstalled()) {
        return std::nullopt;
    }
    std::optional<std::string> text =
        Installed<KeyboardLayout>::get().displayText(static_cast<std::uint16_t>(keyCode));
    if (!text || text->empty()) {
        return std::nullopt;
    }
    // Upper-casing also replaces ill-formed text with U+FFFD.
    return uppercased(*text);
}

bool KeyboardShortcut::isDigitKeyCode(std::int64_t keyCode) {
    return digitKeyCodes().count(keyCode) != 0;
}

bool KeyboardShortcut::isAllowedOverlayKey(std::int64_t keyCode, std::uint64_t modifiers) {
    return modifiers == 0 && reservedKeyCodes().count(keyCode) == 0;
}

bool KeyboardShortcut::isAllowedApplicationKey(bool allowsDigits, std::int64_t keyCode,
                                               std::uint64_t modifiers) {
    if (modifiers != 0) {
        return false;
    }
    if (allowsDigits && isDigitKeyCode(keyCode)) {
        return true;
    }
    return reservedKeyCodes().count(keyCode) == 0;
}

KeyStatus KeyboardShortcut::overlayKeyStatus(std::int64_t keyCode, std::uint64_t modifiers,
                                             const std::vector<KeyboardShortcut>& among) {
    return keyStatus(isAllowedOverlayKey(keyCode, modifiers), keyCode, among);
}

KeyStatus KeyboardShortcut::applicationKeyStatus(bool allowsDigits, std::int64_t keyCode,
                                                 std::uint64_t modifiers,
                                                 const std::vector<KeyboardShortcut>& among) {
    return keyStatus(isAllowedApplicationKey(allowsDigits, keyCode, modifiers), keyCode, among);
}

bool KeyboardShortcut::isValidOpeningShortcut(const KeyboardShortcut& shortcut) {
    if ((shortcut.modifierRawValue & commandModifierMask) == 0) {
        return false;
    }
    // Return, Escape, keypad Enter and the vertical arrows drive the open
    // overlay and would be swallowed if they also opened it.
    static const std::set<std::int64_t> overlayKeys{36, 53, 76, 125, 126};
    if (overlayKeys.count(shortcut.keyCode) != 0) {
        return false;
    }
    // Command alone with S, comma or a digit is a shortcut of the overlay
    // itself (settings, numbered targets).
    if (shortcut.modifierRawValue == ModifierFlags::command &&
        (shortcut.keyCode == 1 || shortcut.keyCode == 43 || isDigitKeyCode(shortcut.keyCode))) {
        return false;
    }
    return true;
}

}  // namespace vorsett
