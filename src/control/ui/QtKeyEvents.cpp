#include "control/ui/QtKeyEvents.h"

#include <QString>
#include <array>
#include <utility>

namespace vorsett {

namespace {

// The keys that type no text, by virtual key code.
constexpr std::array<std::pair<std::uint16_t, Qt::Key>, 15> specialKeys{{
    {36, Qt::Key_Return},
    {48, Qt::Key_Tab},
    {49, Qt::Key_Space},
    {51, Qt::Key_Backspace},
    {53, Qt::Key_Escape},
    {76, Qt::Key_Enter},
    {115, Qt::Key_Home},
    {116, Qt::Key_PageUp},
    {117, Qt::Key_Delete},
    {119, Qt::Key_End},
    {121, Qt::Key_PageDown},
    {123, Qt::Key_Left},
    {124, Qt::Key_Right},
    {125, Qt::Key_Down},
    {126, Qt::Key_Up},
}};

Qt::KeyboardModifiers modifiersOf(std::uint64_t flags) {
    Qt::KeyboardModifiers modifiers;
    if ((flags & ModifierFlags::shift) != 0) {
        modifiers |= Qt::ShiftModifier;
    }
    if ((flags & ModifierFlags::command) != 0) {
        modifiers |= Qt::ControlModifier;
    }
    if ((flags & ModifierFlags::control) != 0) {
        modifiers |= Qt::MetaModifier;
    }
    if ((flags & ModifierFlags::option) != 0) {
        modifiers |= Qt::AltModifier;
    }
    if ((flags & ModifierFlags::numericPad) != 0) {
        modifiers |= Qt::KeypadModifier;
    }
    return modifiers;
}

// The key a text key stands for: its unmodified character in upper case, as
// Qt numbers letter keys.
int keyOfText(const QString& text) {
    if (text.isEmpty()) {
        return Qt::Key_unknown;
    }
    return static_cast<int>(text.toUpper().at(0).unicode());
}

}  // namespace

std::unique_ptr<QKeyEvent> toQKeyEvent(const KeyEvent& event) {
    if (event.type == KeyEvent::Type::flagsChanged) {
        return nullptr;
    }
    const QString text = QString::fromStdString(event.characters.value_or(std::string()));
    const QString plain =
        QString::fromStdString(event.charactersIgnoringModifiers.value_or(std::string()));
    int key = Qt::Key_unknown;
    bool special = false;
    for (const auto& [code, qtKey] : specialKeys) {
        if (code == event.keyCode) {
            key = qtKey;
            special = true;
            break;
        }
    }
    if (!special) {
        key = keyOfText(plain.isEmpty() ? text : plain);
    }
    const QEvent::Type type =
        event.type == KeyEvent::Type::keyDown ? QEvent::KeyPress : QEvent::KeyRelease;
    // Keys without text (arrows, delete) carry none, so a field does not
    // insert control characters for them.
    const QString typed = special && key != Qt::Key_Space ? QString() : text;
    return std::make_unique<QKeyEvent>(type, key, modifiersOf(event.modifierFlags), typed,
                                       event.isAutoRepeat);
}

}  // namespace vorsett
