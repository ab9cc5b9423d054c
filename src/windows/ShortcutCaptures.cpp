#include "windows/ShortcutCaptures.h"

#include <algorithm>

#include "platform/Strings.h"
#include "windows/OpeningShortcutValidation.h"
#include "windows/ShortcutLabel.h"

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

ShortcutCaptures::Outcome ShortcutCaptures::captureApplicationKey(
    const std::optional<KeyboardShortcut>& key,
    const AppSettings::CollapsedApplication& application) {
    if (!key) {
        return {};
    }
    std::vector<KeyboardShortcut> inUse = settings_.openingShortcuts();
    if (std::optional<KeyboardShortcut> groupToggle = settings_.groupToggleKey()) {
        inUse.push_back(*groupToggle);
    }
    if (std::optional<KeyboardShortcut> rowsCycle = settings_.effectiveRowsCycleKey()) {
        inUse.push_back(*rowsCycle);
    }
    bool hasEntry = false;
    for (const AppSettings::ApplicationKey& entry : settings_.applicationKeys()) {
        if (entry.application.bundleIdentifier == application.bundleIdentifier) {
            hasEntry = true;
        } else if (entry.key) {
            inUse.push_back(*entry.key);
        }
    }
    const bool numbered =
        settings_.defaults().boolForKey(AppSettings::Key::numberedShortcutsEnabled);
    if (numbered && KeyboardShortcut::isDigitKeyCode(key->keyCode)) {
        return {false, "settings_digit_app_key_conflict", false, true};
    }
    KeyStatus status = KeyboardShortcut::applicationKeyStatus(!numbered, key->keyCode,
                                                              key->modifierRawValue, inUse);
    if (status != KeyStatus::available) {
        return verdict(status);
    }
    if (!hasEntry) {
        // Stored from the record the recorder was made for, so a key that is
        // reported as accepted is always on disk.
        settings_.addApplicationKey(application);
    }
    settings_.setApplicationKey(key, application.bundleIdentifier);
    return {true, std::nullopt, false, false};
}

ShortcutCaptures::NumberedShortcuts ShortcutCaptures::numberedShortcuts() const {
    NumberedShortcuts state;
    state.on = settings_.defaults().boolForKey(AppSettings::Key::numberedShortcutsEnabled);
    state.description = localizedString("numbered_shortcuts_description");
    for (const AppSettings::ApplicationKey& entry : settings_.applicationKeys()) {
        if (entry.key && KeyboardShortcut::isDigitKeyCode(entry.key->keyCode)) {
            state.enabled = false;
            state.description = localizedFormat("numbered_shortcuts_locked_description",
                                                entry.application.name, shortcutLabel(*entry.key));
            break;
        }
    }
    return state;
}

void ShortcutCaptures::restoreShortcutDefaults() {
    settings_.setForwardShortcut(AppSettings::defaultForwardShortcut());
    settings_.setReverseShortcut(AppSettings::defaultReverseShortcut());
    settings_.setSearchShortcut(std::nullopt);
    settings_.setCurrentApplicationShortcut(AppSettings::defaultCurrentApplicationShortcut());
    settings_.setGroupToggleKey(std::nullopt);
    settings_.setRowsCycleKey(AppSettings::defaultRowsCycleKey());
    for (const AppSettings::ApplicationKey& entry : settings_.applicationKeys()) {
        settings_.removeApplicationKey(entry.application.bundleIdentifier);
    }
    settings_.defaults().set(AppSettings::Key::numberedShortcutsEnabled, true);
}

}  // namespace vorsett
