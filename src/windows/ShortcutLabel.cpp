#include "windows/ShortcutLabel.h"

#include <map>

namespace vorsett {

std::string shortcutLabel(const KeyboardShortcut& shortcut) {
    std::string text;
    const std::pair<std::uint64_t, const char*> modifiers[] = {
        {ModifierFlags::control, "Ctrl"},
        {ModifierFlags::option, "Super"},
        {ModifierFlags::command, "Alt"},
        {ModifierFlags::shift, "Shift"},
    };
    for (const auto& [flag, name] : modifiers) {
        if ((shortcut.modifierRawValue & flag) != 0) {
            text += name;
            text += '+';
        }
    }
    static const std::map<std::int64_t, const char*> named{
        {36, "Return"},     {48, "Tab"},   {49, "Space"},    {51, "Backspace"}, {53, "Escape"},
        {76, "Enter"},      {115, "Home"}, {116, "Page Up"}, {117, "Delete"},   {119, "End"},
        {121, "Page Down"}, {123, "Left"}, {124, "Right"},   {125, "Down"},     {126, "Up"},
    };
    if (auto name = named.find(shortcut.keyCode); name != named.end()) {
        return text + name->second;
    }
    return text + shortcut.keyLabel;
}

}  // namespace vorsett
