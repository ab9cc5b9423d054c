#include "platform/KeyboardLayout.h"

#include <map>
#include <set>
#include <utility>

#include "platform/KeyEvent.h"

namespace vorsett {

std::string modifierKeyNames(std::uint64_t flags) {
    static const std::pair<std::uint64_t, const char*> names[] = {
        {ModifierFlags::control, "Ctrl"},
        {ModifierFlags::option, "Super"},
        {ModifierFlags::shift, "Shift"},
        {ModifierFlags::command, "Alt"},
    };
    std::string text;
    for (const auto& [flag, name] : names) {
        if ((flags & flag) != 0) {
            text += name;
            text += '+';
        }
    }
    return text;
}

bool isKeyboardKeyCode(std::int64_t keyCode) {
    // The main block (0 to 51: letters, digits, punctuation, the ISO key,
    // Return, Tab, Space, Backspace) and Escape, then the keypad, the
    // function keys and the editing and arrow keys; the modifier keys (54 to
    // 63) are not among them.
    static const std::set<std::int64_t> otherKeys{
        53,  64,  65,  67,  69,  71,  75,  76,  78,  79,  80,  81,  82,  83,  84,  85,  86,
        87,  88,  89,  90,  91,  92,  96,  97,  98,  99,  100, 101, 103, 105, 106, 107, 109,
        111, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126};
    return (keyCode >= 0 && keyCode <= 51) || otherKeys.count(keyCode) != 0;
}

std::optional<std::string> namedKeyName(std::int64_t keyCode) {
    static const std::map<std::int64_t, std::string> names{
        {36, "Return"},     {48, "Tab"},   {49, "Space"},    {51, "Backspace"}, {53, "Esc"},
        {76, "Enter"},      {115, "Home"}, {116, "Page Up"}, {117, "Delete"},   {119, "End"},
        {121, "Page Down"}, {123, "Left"}, {124, "Right"},   {125, "Down"},     {126, "Up"},
        {122, "F1"},        {120, "F2"},   {99, "F3"},       {118, "F4"},       {96, "F5"},
        {97, "F6"},         {98, "F7"},    {100, "F8"},      {101, "F9"},       {109, "F10"},
        {103, "F11"},       {111, "F12"},  {105, "F13"},     {107, "F14"},      {113, "F15"},
        {106, "F16"},       {64, "F17"},   {79, "F18"},      {80, "F19"},       {90, "F20"},
    };
    auto found = names.find(keyCode);
    return found != names.end() ? std::optional<std::string>(found->second) : std::nullopt;
}

std::optional<std::string> AnsiKeyboardLayout::displayText(std::uint16_t keyCode) const {
    // Letters, digits and punctuation of the main block, then the keys that
    // type control characters, then the keypad.
    static const std::map<std::uint16_t, std::string> texts{
        {0, "a"},  {1, "s"},     {2, "d"},     {3, "f"},     {4, "h"},  {5, "g"},   {6, "z"},
        {7, "x"},  {8, "c"},     {9, "v"},     {11, "b"},    {12, "q"}, {13, "w"},  {14, "e"},
        {15, "r"}, {16, "y"},    {17, "t"},    {18, "1"},    {19, "2"}, {20, "3"},  {21, "4"},
        {22, "6"}, {23, "5"},    {24, "="},    {25, "9"},    {26, "7"}, {27, "-"},  {28, "8"},
        {29, "0"}, {30, "]"},    {31, "o"},    {32, "u"},    {33, "["}, {34, "i"},  {35, "p"},
        {37, "l"}, {38, "j"},    {39, "'"},    {40, "k"},    {41, ";"}, {42, "\\"}, {43, ","},
        {44, "/"}, {45, "n"},    {46, "m"},    {47, "."},    {50, "`"}, {36, "\r"}, {48, "\t"},
        {49, " "}, {51, "\x08"}, {53, "\x1B"}, {76, "\x03"}, {65, "."}, {67, "*"},  {69, "+"},
        {75, "/"}, {78, "-"},    {81, "="},    {82, "0"},    {83, "1"}, {84, "2"},  {85, "3"},
        {86, "4"}, {87, "5"},    {88, "6"},    {89, "7"},    {91, "8"}, {92, "9"},
    };
    auto found = texts.find(keyCode);
    if (found == texts.end()) {
        return std::nullopt;
    }
    return found->second;
}

}  // namespace vorsett
