#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/KeyEvent.h"

namespace vorsett {

// The verdict on a key proposed for a key inside the open overlay or for an
// application key.
enum class KeyStatus {
    available,    // the key may be taken
    conflict,     // another shortcut in the given list already uses its key code
    unavailable,  // the key may never be used for this purpose
};

// One keyboard shortcut: the opening shortcuts, the keys that act inside the
// open overlay and the per-application keys are all stored, compared, shown,
// spoken and validated as this value.
struct KeyboardShortcut {
    // The modifiers a shortcut may hold, as bits of the event modifier flags.
    static constexpr std::uint64_t modifierMask = ModifierFlags::shift | ModifierFlags::control |
                                                  ModifierFlags::option | ModifierFlags::command;
    // Control, option and command: an opening shortcut needs at least one.
    static constexpr std::uint64_t commandModifierMask =
        ModifierFlags::control | ModifierFlags::option | ModifierFlags::command;

    std::int64_t keyCode = 0;
    std::uint64_t modifierRawValue = 0;
    // A glyph, an F-key name or the key's character, upper-cased.
    std::string keyLabel;

    KeyboardShortcut() = default;
    KeyboardShortcut(std::int64_t keyCode, std::uint64_t modifierRawValue, std::string keyLabel)
        : keyCode(keyCode), modifierRawValue(modifierRawValue), keyLabel(std::move(keyLabel)) {}

    // The shortcut of a key-down event; nothing for other events or when the
    // key yields no label. Modifier bits other than the four above are dropped.
    static std::optional<KeyboardShortcut> fromEvent(const KeyEvent& event);

    // The JSON object {"keyCode", "modifierRawValue", "keyLabel"}. Decoding
    // requires all three with their exact types and ignores other members.
    nlohmann::json toJSON() const;
    static std::optional<KeyboardShortcut> fromJSON(const nlohmann::json& json);

    // The most bytes a stored key label may hold where no keyboard layout can
    // make it afresh: enough for "F20" or a few characters of any script.
    static constexpr std::size_t maximumStoredLabelBytes = 16;

    // A shortcut as read back from stored settings, which anyone may have
    // edited: its key code must name a key of the keyboard, its modifiers
    // are the four kept ones, and its label is made afresh (the glyph of a
    // key that types nothing, else what the key types in the current
    // layout), or, where no layout answers, kept only when it is short and
    // holds no control character. Nothing otherwise.
    static std::optional<KeyboardShortcut> fromStored(const KeyboardShortcut& stored);

    // The UTF-8 JSON text of the shortcut; nothing when it cannot be encoded
    // (a label that is not valid UTF-8).
    std::optional<std::string> encoded() const;
    static std::optional<KeyboardShortcut> decode(const std::string& data);

    // As a Linux desktop writes it: the modifier names in the fixed order
    // Ctrl, Super, Shift, Alt, each followed by "+", then the key ("Alt+Tab",
    // "Shift+Alt+Tab", "Ctrl+1").
    std::string displayString() const;

    // The words read out by assistive technologies: the localized modifier
    // names, then the key's spoken name or its label, joined by spaces.
    std::string spokenDescription() const;

    // The same key with shift added and anything outside control, option and
    // command dropped; the reverse of a forward shortcut is derived this way.
    KeyboardShortcut shiftVariant() const;

    bool holdsShift() const { return (modifierRawValue & ModifierFlags::shift) != 0; }

    // Fixed key tables.
    static const std::set<std::int64_t>& reservedKeyCodes();
    static const std::set<std::int64_t>& digitKeyCodes();
    static const std::set<std::int64_t>& searchFieldCommandKeyCodes();
    static const std::map<std::int64_t, std::string>& specialKeyLabels();
    static const std::map<std::string, std::string>& spokenKeyNames();

    // What the key at this code types in the user's current keyboard layout,
    // upper-cased; the special-key glyphs are not consulted. Nothing off the
    // main thread, for a code outside 0 to 65535 or a key the layout does not
    // translate.
    static std::optional<std::string> keyLabelForKeyCode(std::int64_t keyCode);

    static bool isDigitKeyCode(std::int64_t keyCode);
    static bool isAllowedOverlayKey(std::int64_t keyCode, std::uint64_t modifiers);
    static bool isAllowedApplicationKey(bool allowsDigits, std::int64_t keyCode,
                                        std::uint64_t modifiers);
    static KeyStatus overlayKeyStatus(std::int64_t keyCode, std::uint64_t modifiers,
                                      const std::vector<KeyboardShortcut>& among);
    static KeyStatus applicationKeyStatus(bool allowsDigits, std::int64_t keyCode,
                                          std::uint64_t modifiers,
                                          const std::vector<KeyboardShortcut>& among);
    static bool isValidOpeningShortcut(const KeyboardShortcut& shortcut);

    friend bool operator==(const KeyboardShortcut&, const KeyboardShortcut&) = default;
};

}  // namespace vorsett
