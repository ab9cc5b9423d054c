#pragma once

#include <string>

#include "settings/KeyboardShortcut.h"

namespace vorsett {

// A shortcut as a Linux desktop writes it: "Alt+Tab", "Ctrl+Shift+G". Command
// is the Alt key and option the Super key on this desktop; keys that type no
// text are named ("Tab", "Return", "Space"), the rest show their label.
std::string shortcutLabel(const KeyboardShortcut& shortcut);

}  // namespace vorsett
