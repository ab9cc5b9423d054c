#include "windows/ShortcutCaptures.h"

#include <algorithm>

#include "windows/OpeningShortcutValidation.h"

namespace vorsett {

namespace {

void removeEqual(std::vector<KeyboardShortcut>& list, const KeyboardShortcut& shortcut) {
    list.erase(std::remove(list.begin(), list.end(), shortcut), list.end());
}

ShortcutCaptures::Outcome verdict(KeyStatus status) {
    return {status == KeyStatus::available, refusalMessageKey(status), false};
}

}  // namespace

KeyboardShortcut tiedReverseOf(const KeyboardShortcut& forward) {
    return KeyboardShortcut(
        forward.keyCode,
        (forward.modifierRawValue & KeyboardShortcut::commandModifierMask) | ModifierFlags::shift,
        forward.keyLabel);
}

KeyStatus ShortcutCaptures::openingStatus(const KeyboardShortcut& candidate,
                                          const std::vector<KeyboardShortcut>& others) const {
    return openingShortcutStatus(candidate, others, settings_);
}

ShortcutCaptures::Outcome ShortcutCaptures::captureOpeningShortcut(
    const std::optional<KeyboardShortcut>& shortcut, bool isReverse) {
    if (!shortcut) {
        // Forward and reverse always have a shortcut: Escape keeps the old one.
        return {};
    }
    const bool wasCustom = settings_.hasCustomReverseShortcut();
    const KeyboardShortcut current =
        isReverse ? settings_.reverseShortcut() : settings_.forwardShortcut();
    std::vector<KeyboardShortcut> others = settings_.openingShortcuts();
    removeEqual(others, current);

    if (isReverse) {
        if (KeyStatus status = openingStatus(*shortcut, others); status != KeyStatus::available) {
            return verdict(status);
        }
        settings_.setReverseShortcut(*shortcut);
        return {true, std::nullopt, wasCustom != settings_.hasCustomReverseShortcut()};
    }

    if (!wasCustom) {
        // The reverse follows the forward shortcut, so it is checked as it
        // will be after the change, not as it is now.
        const KeyboardShortcut storedReverse = settings_.reverseShortcut();
        removeEqual(others, storedReverse);
        const KeyboardShortcut reverse =
            shortcut->holdsShift() ? storedReverse : tiedReverseOf(*shortcut);
        if (KeyStatus status = openingStatus(reverse, others); status != KeyStatus::available) {
            return verdict(status);
        }
        others.push_back(reverse);
    }
    if (KeyStatus status = openingStatus(*shortcut, others); status != KeyStatus::available) {
        return verdict(status);
    }
    settings_.updateForwardShortcut(*shortcut);
    return {true, std::nullopt, wasCustom != settings_.hasCustomReverseShortcut()};
}

ShortcutCaptures::Outcome ShortcutCaptures::captureSearchShortcut(
    const std::optional<KeyboardShortcut>& shortcut) {
    if (!shortcut) {
        settings_.setSearchShortcut(std::nullopt);
        return {true, std::nullopt, false};
    }
    std::vector<KeyboardShortcut> others = settings_.openingShortcuts();
    if (std::optional<KeyboardShortcut> stored = settings_.searchShortcut()) {
        removeEqual(others, *stored);
    }
    if (KeyStatus status = openingStatus(*shortcut, others); status != KeyStatus::available) {
        return verdict(status);
    }
    settings_.setSearchShortcut(shortcut);
    return {true, std::nullopt, false};
}

ShortcutCaptures::Outcome ShortcutCaptures::captureCurrentApplicationShortcut(
    const std::optional<KeyboardShortcut>& shortcut) {
    if (!shortcut) {
        settings_.setCurrentApplicationShortcut(std::nullopt);
        return {true, std::nullopt, false};
    }
    std::vector<KeyboardShortcut> others = settings_.openingShortcuts();
    if (std::optional<KeyboardShortcut> stored = settings_.currentApplicationShortcut()) {
        removeEqual(others, *stored);
        if (!stored->holdsShift()) {
            removeEqual(others, tiedReverseOf(*stored));
        }
    }
    if (KeyStatus status = openingStatus(*shortcut, others); status != KeyStatus::available) {
        return verdict(status);
    }
    // Without Shift the shortcut also answers with Shift, to go backwards.
    if (!shortcut->holdsShift()) {
        if (KeyStatus status = openingStatus(tiedReverseOf(*shortcut), others);
            status != KeyStatus::available) {
            return verdict(status);
        }
    }
    settings_.setCurrentApplicationShortcut(shortcut);
    return {true, std::nullopt, false};
}

ShortcutCaptures::Outcome ShortcutCaptures::captureGroupToggleKey(
    const std::optional<KeyboardShortcut>& key) {
    if (!key) {
        settings_.setGroupToggleKey(std::nullopt);
        return {true, std::nullopt, false};
    }
    std::vector<KeyboardShortcut> among = settings_.openingShortcuts();
    for (const AppSettings::ApplicationKey& entry : settings_.applicationKeys()) {
        if (entry.key) {
            among.push_back(*entry.key);
        }
    }
    if (std::optional<KeyboardShortcut> rowsCycle = settings_.effectiveRowsCycleKey()) {
        among.push_back(*rowsCycle);
    }
    KeyStatus status =
        KeyboardShortcut::overlayKeyStatus(key->keyCode, key->modifierRawValue, among);
    if (status != KeyStatus::available) {
        return verdict(status);
    }
    settings_.setGroupToggleKey(key);
    return {true, std::nullopt, false};
}

ShortcutCaptures::Outcome ShortcutCaptures::captureRowsCycleKey(
    const std::optional<KeyboardShortcut>& key) {
    if (!key) {
        // Stored as "no key", so the built-in default does not come back.
        settings_.setRowsCycleKey(std::nullopt);
        return {true, std::nullopt, false};
    }
    std::vector<KeyboardShortcut> among = settings_.openingShortcuts();
    for (const AppSettings::ApplicationKey& entry : settings_.applicationKeys()) {
        if (entry.key) {
            among.push_back(*entry.key);
        }
    }
    if (std::optional<KeyboardShortcut> groupToggle = settings_.groupToggleKey()) {
        among.push_back(*groupToggle);
    }
    KeyStatus status =
        KeyboardShortcut::overlayKeyStatus(key->keyCode, key->modifierRawValue, among);
    if (status != KeyStatus::available) {
        return verdict(status);
    }
    settings_.setRowsCycleKey(key);
    return {true, std::nullopt, false};
}

}  // namespace vorsett
