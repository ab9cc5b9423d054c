#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "settings/AppSettings.h"
#include "settings/KeyboardShortcut.h"

namespace vorsett {

// Whether the settings accept `candidate` as an opening shortcut (forward,
// reverse, search or current application), given the other opening shortcuts
// in `others` and the keys stored in `settings`. Unavailable: no control,
// option or command modifier; Return, Escape, keypad Enter, Down or Up with
// any modifiers; or command alone with S, comma or a digit from 1 to 9, which
// the open overlay uses. Conflict: the key code of the group toggle key, the
// effective rows cycle key or an application key, or exactly one of `others`.
KeyStatus openingShortcutStatus(const KeyboardShortcut& candidate,
                                const std::vector<KeyboardShortcut>& others,
                                const AppSettings& settings);

// The message key shown for a refused shortcut; nothing for an available one.
std::optional<std::string_view> refusalMessageKey(KeyStatus status);

}  // namespace vorsett
