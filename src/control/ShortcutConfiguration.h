#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "control/OpeningShortcut.h"
#include "settings/AppSettings.h"
#include "settings/KeyboardShortcut.h"

namespace vorsett {

// The interceptor's shortcut settings, read in one go so that the tap thread
// always sees one consistent set.
struct ShortcutConfiguration {
    KeyboardShortcut forwardShortcut = AppSettings::defaultForwardShortcut();
    KeyboardShortcut reverseShortcut = AppSettings::defaultReverseShortcut();
    std::optional<KeyboardShortcut> searchShortcut;
    std::optional<KeyboardShortcut> groupToggleKey;
    std::optional<KeyboardShortcut> rowsCycleKey;
    std::optional<KeyboardShortcut> currentApplicationForwardShortcut;
    std::optional<KeyboardShortcut> currentApplicationReverseShortcut;
    std::map<std::int64_t, std::string> applicationBundleIdentifiersByKeyCode;
    bool numberedShortcutsEnabled = false;

    // Reads every shortcut setting; an opening shortcut that is missing,
    // cannot be decoded or breaks the opening-shortcut rules falls back.
    static ShortcutConfiguration load(const AppSettings& settings);

    // The current-application shortcut with Shift added (its Control, Option
    // and Command bits kept); nothing when there is none or it holds Shift.
    static std::optional<KeyboardShortcut> reverseOfCurrentApplicationShortcut(
        const std::optional<KeyboardShortcut>& forward);

    // Forward and backward always, the others when set.
    OpeningShortcutTable openingShortcutsByKind() const;

    friend bool operator==(const ShortcutConfiguration&, const ShortcutConfiguration&) = default;
};

}  // namespace vorsett
