#include "platform/x11/X11Keys.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <array>
#include <map>

#include "platform/KeyEvent.h"

namespace vorsett {

namespace {

// Virtual key codes of the modifier keys.
constexpr std::uint16_t rightCommandKey = 54;
constexpr std::uint16_t commandKey = 55;
constexpr std::uint16_t shiftKey = 56;
constexpr std::uint16_t capsLockKey = 57;
constexpr std::uint16_t optionKey = 58;
constexpr std::uint16_t controlKey = 59;
constexpr std::uint16_t rightShiftKey = 60;
constexpr std::uint16_t rightOptionKey = 61;
constexpr std::uint16_t rightControlKey = 62;

// Positions: virtual key code to evdev code (the X key code is 8 more).
const std::map<std::uint16_t, std::uint16_t>& evdevCodes() {
    static const std::map<std::uint16_t, std::uint16_t> codes{
        // Letters.
        {0, 30},
        {1, 31},
        {2, 32},
        {3, 33},
        {4, 35},
        {5, 34},
        {6, 44},
        {7, 45},
        {8, 46},
        {9, 47},
        {11, 48},
        {12, 16},
        {13, 17},
        {14, 18},
        {15, 19},
        {16, 21},
        {17, 20},
        {31, 24},
        {32, 22},
        {34, 23},
        {35, 25},
        {37, 38},
        {38, 36},
        {40, 37},
        {45, 49},
        {46, 50},
        // Digits and punctuation.
        {18, 2},
        {19, 3},
        {20, 4},
        {21, 5},
        {22, 7},
        {23, 6},
        {24, 13},
        {25, 10},
        {26, 8},
        {27, 12},
        {28, 9},
        {29, 11},
        {30, 27},
        {33, 26},
        {39, 40},
        {41, 39},
        {42, 43},
        {43, 51},
        {44, 53},
        {47, 52},
        {50, 41},
        {10, 86},
        // Keys that type control characters, and editing keys.
        {36, 28},
        {48, 15},
        {49, 57},
        {51, 14},
        {53, 1},
        {117, 111},
        {115, 102},
        {119, 107},
        {116, 104},
        {121, 109},
        {114, 110},
        // The context-menu key (Menu).
        {110, 127},
        // Arrows.
        {123, 105},
        {124, 106},
        {125, 108},
        {126, 103},
        // Function keys.
        {122, 59},
        {120, 60},
        {99, 61},
        {118, 62},
        {96, 63},
        {97, 64},
        {98, 65},
        {100, 66},
        {101, 67},
        {109, 68},
        {103, 87},
        {111, 88},
        {105, 183},
        {107, 184},
        {113, 185},
        {106, 186},
        {64, 187},
        {79, 188},
        {80, 189},
        {90, 190},
        // Keypad.
        {65, 83},
        {67, 55},
        {69, 78},
        {71, 69},
        {75, 98},
        {76, 96},
        {78, 74},
        {81, 117},
        {82, 82},
        {83, 79},
        {84, 80},
        {85, 81},
        {86, 75},
        {87, 76},
        {88, 77},
        {89, 71},
        {91, 72},
        {92, 73},
    };
    return codes;
}

constexpr std::uint16_t evdevOffset = 8;

}  // namespace

std::optional<std::uint16_t> X11Keys::virtualKeyCode(xcb_keycode_t keycode, xkb_keysym_t keysym) {
    switch (keysym) {
        case XKB_KEY_Alt_L:
        case XKB_KEY_Meta_L:
            return commandKey;
        case XKB_KEY_Alt_R:
        case XKB_KEY_Meta_R:
            return rightCommandKey;
        case XKB_KEY_Super_L:
            return optionKey;
        case XKB_KEY_Super_R:
            return rightOptionKey;
        case XKB_KEY_Control_L:
            return controlKey;
        case XKB_KEY_Control_R:
            return rightControlKey;
        case XKB_KEY_Shift_L:
            return shiftKey;
        case XKB_KEY_Shift_R:
            return rightShiftKey;
        case XKB_KEY_Caps_Lock:
            return capsLockKey;
        default:
            break;
    }
    if (keycode < evdevOffset) {
        return std::nullopt;
    }
    std::uint16_t evdev = keycode - evdevOffset;
    for (const auto& [virtualCode, code] : evdevCodes()) {
        if (code == evdev) {
            return virtualCode;
        }
    }
    return std::nullopt;
}

std::optional<xcb_keycode_t> X11Keys::keycodeAt(std::uint16_t virtualKeyCode) {
    const auto& codes = evdevCodes();
    auto found = codes.find(virtualKeyCode);
    if (found == codes.end()) {
        return std::nullopt;
    }
    return static_cast<xcb_keycode_t>(found->second + evdevOffset);
}

std::uint64_t X11Keys::modifierFlags(std::uint16_t state) {
    std::uint64_t flags = 0;
    if ((state & XCB_MOD_MASK_SHIFT) != 0) {
        flags |= ModifierFlags::shift;
    }
    if ((state & XCB_MOD_MASK_LOCK) != 0) {
        flags |= ModifierFlags::capsLock;
    }
    if ((state & XCB_MOD_MASK_CONTROL) != 0) {
        flags |= ModifierFlags::control;
    }
    if ((state & XCB_MOD_MASK_1) != 0) {
        flags |= ModifierFlags::command;
    }
    if ((state & XCB_MOD_MASK_4) != 0) {
        flags |= ModifierFlags::option;
    }
    return flags;
}

std::uint16_t X11Keys::modifierState(std::uint64_t flags) {
    std::uint16_t state = 0;
    if ((flags & ModifierFlags::shift) != 0) {
        state |= XCB_MOD_MASK_SHIFT;
    }
    if ((flags & ModifierFlags::capsLock) != 0) {
        state |= XCB_MOD_MASK_LOCK;
    }
    if ((flags & ModifierFlags::control) != 0) {
        state |= XCB_MOD_MASK_CONTROL;
    }
    if ((flags & ModifierFlags::command) != 0) {
        state |= XCB_MOD_MASK_1;
    }
    if ((flags & ModifierFlags::option) != 0) {
        state |= XCB_MOD_MASK_4;
    }
    return state;
}

std::uint64_t X11Keys::modifierFlagOfKey(std::uint16_t virtualKeyCode) {
    switch (virtualKeyCode) {
        case commandKey:
        case rightCommandKey:
            return ModifierFlags::command;
        case optionKey:
        case rightOptionKey:
            return ModifierFlags::option;
        case controlKey:
        case rightControlKey:
            return ModifierFlags::control;
        case shiftKey:
        case rightShiftKey:
            return ModifierFlags::shift;
        case capsLockKey:
            return ModifierFlags::capsLock;
        default:
            return 0;
    }
}

std::unique_ptr<X11KeyboardLayout> X11KeyboardLayout::load(
    std::shared_ptr<X11Connection> connection) {
    std::unique_ptr<X11KeyboardLayout> layout(new X11KeyboardLayout(std::move(connection)));
    if (!layout->reload()) {
        return nullptr;
    }
    return layout;
}

X11KeyboardLayout::X11KeyboardLayout(std::shared_ptr<X11Connection> connection)
    : connection_(std::move(connection)), context_(xkb_context_new(XKB_CONTEXT_NO_FLAGS)) {}

X11KeyboardLayout::~X11KeyboardLayout() {
    xkb_state_unref(state_);
    xkb_keymap_unref(keymap_);
    xkb_context_unref(context_);
}

bool X11KeyboardLayout::reload() {
    xcb_connection_t* raw = connection_->raw();
    if (context_ == nullptr ||
        xkb_x11_setup_xkb_extension(
            raw, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
            XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr) == 0) {
        return false;
    }
    std::int32_t device = xkb_x11_get_core_keyboard_device_id(raw);
    if (device < 0) {
        return false;
    }
    xkb_keymap* keymap =
        xkb_x11_keymap_new_from_device(context_, raw, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keymap == nullptr) {
        return false;
    }
    xkb_state* state = xkb_x11_state_new_from_device(keymap, raw, device);
    if (state == nullptr) {
        xkb_keymap_unref(keymap);
        return false;
    }
    std::lock_guard lock(mutex_);
    xkb_state_unref(state_);
    xkb_keymap_unref(keymap_);
    deviceID_ = device;
    keymap_ = keymap;
    state_ = state;
    return true;
}

void X11KeyboardLayout::updateState(std::uint8_t baseModifiers, std::uint8_t latchedModifiers,
                                    std::uint8_t lockedModifiers, std::int16_t baseGroup,
                                    std::int16_t latchedGroup, std::uint8_t lockedGroup) {
    std::lock_guard lock(mutex_);
    xkb_state_update_mask(state_, baseModifiers, latchedModifiers, lockedModifiers,
                          static_cast<xkb_layout_index_t>(baseGroup),
                          static_cast<xkb_layout_index_t>(latchedGroup), lockedGroup);
}

xkb_keysym_t X11KeyboardLayout::keysymAtLevel(xcb_keycode_t keycode,
                                              xkb_level_index_t level) const {
    std::lock_guard lock(mutex_);
    const xkb_keysym_t* symbols = nullptr;
    xkb_layout_index_t group = xkb_state_key_get_layout(state_, keycode);
    if (group == XKB_LAYOUT_INVALID) {
        group = 0;
    }
    int count = xkb_keymap_key_get_syms_by_level(keymap_, keycode, group, level, &symbols);
    return count > 0 ? symbols[0] : XKB_KEY_NoSymbol;
}

xkb_keysym_t X11KeyboardLayout::keysym(xcb_keycode_t keycode) const {
    return keysymAtLevel(keycode, 0);
}

std::optional<std::string> X11KeyboardLayout::text(xcb_keycode_t keycode, bool shifted) const {
    xkb_keysym_t symbol = keysymAtLevel(keycode, shifted ? 1 : 0);
    if (symbol == XKB_KEY_NoSymbol && shifted) {
        symbol = keysymAtLevel(keycode, 0);
    }
    std::array<char, 16> buffer{};
    if (symbol == XKB_KEY_NoSymbol ||
        xkb_keysym_to_utf8(symbol, buffer.data(), buffer.size()) <= 1) {
        return std::nullopt;
    }
    return std::string(buffer.data());
}

std::optional<std::string> X11KeyboardLayout::displayText(std::uint16_t keyCode) const {
    std::optional<xcb_keycode_t> keycode = X11Keys::keycodeAt(keyCode);
    if (!keycode) {
        return std::nullopt;
    }
    xkb_keysym_t symbol = keysym(*keycode);
    if (symbol == XKB_KEY_NoSymbol) {
        return std::nullopt;
    }
    // Dead keys type nothing by themselves; show their accent.
    static const std::map<xkb_keysym_t, std::string> accents{
        {XKB_KEY_dead_grave, "`"},   {XKB_KEY_dead_acute, "´"},     {XKB_KEY_dead_circumflex, "^"},
        {XKB_KEY_dead_tilde, "~"},   {XKB_KEY_dead_diaeresis, "¨"}, {XKB_KEY_dead_abovering, "˚"},
        {XKB_KEY_dead_cedilla, "¸"},
    };
    if (auto accent = accents.find(symbol); accent != accents.end()) {
        return accent->second;
    }
    return text(*keycode, false);
}

}  // namespace vorsett
