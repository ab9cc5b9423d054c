#include "windows/OpeningShortcutValidation.h"

#include <algorithm>
#include <array>

namespace vorsett {

namespace {

bool isKeyNeverOpening(std::int64_t keyCode) {
    // Return, Escape, keypad Enter, Down and Up act inside the open overlay.
    constexpr std::array<std::int64_t, 5> codes{36, 53, 76, 125, 126};
    return std::find(codes.begin(), codes.end(), keyCode) != codes.end();
}

bool isCommandKeyOfTheOverlay(std::int64_t keyCode) {
    // S (1) and comma (43) besides the digits 1 to 9.
    return keyCode == 1 || keyCode == 43 || KeyboardShortcut::isDigitKeyCode(keyCode);
}

}  // namespace

KeyStatus openingShortcutStatus(const KeyboardShortcut& candidate,
                                const std::vector<KeyboardShortcut>& others,
                                const AppSettings& settings) {
    const std::uint64_t modifiers = candidate.modifierRawValue;
    if ((modifiers & KeyboardShortcut::commandModifierMask) == 0) {
        return KeyStatus::unavailable;
    }
    if (isKeyNeverOpening(candidate.keyCode)) {
        return KeyStatus::unavailable;
    }
    if (modifiers == ModifierFlags::command && isCommandKeyOfTheOverlay(candidate.keyCode)) {
        return KeyStatus::unavailable;
    }
    const auto sameKeyCode = [&](const std::optional<KeyboardShortcut>& key) {
        return key && key->keyCode == candidate.keyCode;
    };
    if (sameKeyCode(settings.groupToggleKey()) || sameKeyCode(settings.effectiveRowsCycleKey())) {
        return KeyStatus::conflict;
    }
    for (const AppSettings::ApplicationKey& entry : settings.applicationKeys()) {
        if (sameKeyCode(entry.key)) {
            return KeyStatus::conflict;
        }
    }
    for (const KeyboardShortcut& other : others) {
        if (other.keyCode == candidate.keyCode && other.modifierRawValue == modifiers) {
            return KeyStatus::conflict;
        }
    }
    return KeyStatus::available;
}

std::optional<std::string_view> refusalMessageKey(KeyStatus status) {
    switch (status) {
        case KeyStatus::available:
            return std::nullopt;
        case KeyStatus::conflict:
            return "shortcut_conflict";
        case KeyStatus::unavailable:
            return "shortcut_unavailable";
    }
    return std::nullopt;
}

}  // namespace vorsett
