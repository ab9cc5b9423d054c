#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "settings/AppSettings.h"
#include "settings/KeyboardShortcut.h"

namespace vorsett {

// What the settings do with a shortcut recorded for one of their keys: check
// it against every other key, store it when it fits, and say why not when it
// does not. Recording no shortcut (Escape) clears the keys that may be empty.
class ShortcutCaptures {
  public:
    struct Outcome {
        bool accepted = false;
        // The message shown for a refusal ("shortcut_conflict" or
        // "shortcut_unavailable"); none for a silent refusal or an acceptance.
        std::optional<std::string_view> messageKey;
        // The reverse shortcut went from tied to the forward one to custom or
        // back, so the keyboard pane's layout is out of date.
        bool reverseTieChanged = false;
        // A digit key refused because numbered shortcuts are on; the window
        // offers the way to the keyboard pane.
        bool digitConflict = false;
    };

    // The numbered-shortcuts switch: its stored state, whether it may be
    // changed (not while an application key is a digit) and its text.
    struct NumberedShortcuts {
        bool on = false;
        bool enabled = true;
        std::string description;
    };

    explicit ShortcutCaptures(AppSettings& settings) : settings_(settings) {}

    // Forward or reverse opening shortcut. A forward shortcut with a tied
    // reverse also checks the reverse it will bring along.
    Outcome captureOpeningShortcut(const std::optional<KeyboardShortcut>& shortcut, bool isReverse);
    Outcome captureSearchShortcut(const std::optional<KeyboardShortcut>& shortcut);
    Outcome captureCurrentApplicationShortcut(const std::optional<KeyboardShortcut>& shortcut);
    // The keys inside the open overlay, recorded without modifiers.
    Outcome captureGroupToggleKey(const std::optional<KeyboardShortcut>& key);
    Outcome captureRowsCycleKey(const std::optional<KeyboardShortcut>& key);

    // A key for `application`. Accepted keys are always stored: an
    // application without an entry yet gets one from `application` itself.
    Outcome captureApplicationKey(const std::optional<KeyboardShortcut>& key,
                                  const AppSettings::CollapsedApplication& application);

    NumberedShortcuts numberedShortcuts() const;

    // Puts every shortcut back to its default, removes every application key
    // and turns numbered shortcuts on.
    void restoreShortcutDefaults();

  private:
    KeyStatus openingStatus(const KeyboardShortcut& candidate,
                            const std::vector<KeyboardShortcut>& others) const;

    AppSettings& settings_;
};

// The reverse a forward shortcut without Shift brings along: the same key with
// Shift added and anything but control, option and command dropped.
KeyboardShortcut tiedReverseOf(const KeyboardShortcut& forward);

}  // namespace vorsett
