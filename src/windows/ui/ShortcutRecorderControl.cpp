#include "windows/ui/ShortcutRecorderControl.h"

#include <QKeyEvent>
#include <algorithm>
#include <map>

#include "platform/Confinement.h"
#include "platform/Installed.h"
#include "platform/KeyboardLayout.h"

namespace vorsett {

namespace {

const std::map<int, std::uint16_t>& virtualKeyCodes() {
    static const std::map<int, std::uint16_t> codes{
        {Qt::Key_A, 0},          {Qt::Key_S, 1},          {Qt::Key_D, 2},
        {Qt::Key_F, 3},          {Qt::Key_H, 4},          {Qt::Key_G, 5},
        {Qt::Key_Z, 6},          {Qt::Key_X, 7},          {Qt::Key_C, 8},
        {Qt::Key_V, 9},          {Qt::Key_B, 11},         {Qt::Key_Q, 12},
        {Qt::Key_W, 13},         {Qt::Key_E, 14},         {Qt::Key_R, 15},
        {Qt::Key_Y, 16},         {Qt::Key_T, 17},         {Qt::Key_1, 18},
        {Qt::Key_2, 19},         {Qt::Key_3, 20},         {Qt::Key_4, 21},
        {Qt::Key_6, 22},         {Qt::Key_5, 23},         {Qt::Key_Equal, 24},
        {Qt::Key_9, 25},         {Qt::Key_7, 26},         {Qt::Key_Minus, 27},
        {Qt::Key_8, 28},         {Qt::Key_0, 29},         {Qt::Key_BracketRight, 30},
        {Qt::Key_O, 31},         {Qt::Key_U, 32},         {Qt::Key_BracketLeft, 33},
        {Qt::Key_I, 34},         {Qt::Key_P, 35},         {Qt::Key_Return, 36},
        {Qt::Key_L, 37},         {Qt::Key_J, 38},         {Qt::Key_Apostrophe, 39},
        {Qt::Key_K, 40},         {Qt::Key_Semicolon, 41}, {Qt::Key_Backslash, 42},
        {Qt::Key_Comma, 43},     {Qt::Key_Slash, 44},     {Qt::Key_N, 45},
        {Qt::Key_M, 46},         {Qt::Key_Period, 47},    {Qt::Key_Tab, 48},
        {Qt::Key_Backtab, 48},   {Qt::Key_Space, 49},     {Qt::Key_QuoteLeft, 50},
        {Qt::Key_Backspace, 51}, {Qt::Key_Escape, 53},    {Qt::Key_Enter, 76},
        {Qt::Key_F5, 96},        {Qt::Key_F6, 97},        {Qt::Key_F7, 98},
        {Qt::Key_F3, 99},        {Qt::Key_F8, 100},       {Qt::Key_F9, 101},
        {Qt::Key_F11, 103},      {Qt::Key_F10, 109},      {Qt::Key_F12, 111},
        {Qt::Key_Home, 115},     {Qt::Key_PageUp, 116},   {Qt::Key_Delete, 117},
        {Qt::Key_F4, 118},       {Qt::Key_End, 119},      {Qt::Key_F2, 120},
        {Qt::Key_PageDown, 121}, {Qt::Key_F1, 122},       {Qt::Key_Left, 123},
        {Qt::Key_Right, 124},    {Qt::Key_Down, 125},     {Qt::Key_Up, 126},
    };
    return codes;
}

}  // namespace

ShortcutRecorderControl::ShortcutRecorderControl(std::optional<KeyboardShortcut> shortcut,
                                                 bool allowsClearing, bool recordsKeyOnly,
                                                 QWidget* parent)
    : QPushButton(parent), recorder_(std::move(shortcut), allowsClearing, recordsKeyOnly) {
    VORSETT_ASSERT_MAIN_QUEUE();
    setMinimumWidth(120);
    setFocusPolicy(Qt::StrongFocus);
    recorder_.setDisplayHandler([this] { showRecorder(); });
    connect(this, &QPushButton::clicked, this, [this] {
        recorder_.startRecording();
        if (recorder_.isRecording()) {
            setFocus(Qt::OtherFocusReason);
        }
    });
    showRecorder();
}

void ShortcutRecorderControl::setRecordsAtTap(bool atTap) {
    VORSETT_ASSERT_MAIN_QUEUE();
    recordsAtTap_ = atTap && recorder_.isRecording();
}

void ShortcutRecorderControl::showRecorder() {
    if (wasRecording_ && !recorder_.isRecording() && recordsAtTap_) {
        recordsAtTap_ = false;
        leavesKeysUntilRelease_ = true;
    }
    wasRecording_ = recorder_.isRecording();
    setText(QString::fromStdString(recorder_.title()));
    setAccessibleDescription(QString::fromStdString(recorder_.accessibilityHelp()));
    setToolTip(QString::fromStdString(recorder_.accessibilityHelp()));
    setDown(recorder_.isRecording());
}

QSize ShortcutRecorderControl::sizeHint() const {
    QSize hint = QPushButton::sizeHint();
    hint.setWidth(std::max(hint.width(), minimumWidth()));
    return hint;
}

std::optional<KeyEvent> ShortcutRecorderControl::keyEventFromQt(const QKeyEvent& event) {
    auto found = virtualKeyCodes().find(event.key());
    if (found == virtualKeyCodes().end()) {
        return std::nullopt;
    }
    KeyEvent key;
    key.type = KeyEvent::Type::keyDown;
    key.keyCode = found->second;
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    if (modifiers & Qt::ShiftModifier) {
        key.modifierFlags |= ModifierFlags::shift;
    }
    if (modifiers & Qt::ControlModifier) {
        key.modifierFlags |= ModifierFlags::control;
    }
    if (modifiers & Qt::AltModifier) {
        key.modifierFlags |= ModifierFlags::command;
    }
    if (modifiers & Qt::MetaModifier) {
        key.modifierFlags |= ModifierFlags::option;
    }
    // The label is what the key types without modifiers in the user's layout.
    std::optional<std::string> plain;
    if (Installed<KeyboardLayout>::isInstalled()) {
        plain = Installed<KeyboardLayout>::get().displayText(key.keyCode);
    }
    if (!plain) {
        plain = event.text().toLower().toStdString();
    }
    key.characters = event.text().toStdString();
    key.charactersIgnoringModifiers = plain;
    key.isAutoRepeat = event.isAutoRepeat();
    return key;
}

bool ShortcutRecorderControl::event(QEvent* event) {
    VORSETT_ASSERT_MAIN_QUEUE();
    const QEvent::Type type = event->type();
    const bool keyEvent =
        type == QEvent::ShortcutOverride || type == QEvent::KeyPress || type == QEvent::KeyRelease;
    if (keyEvent && (leavesKeysUntilRelease_ || (recordsAtTap_ && recorder_.isRecording()))) {
        if (type == QEvent::KeyRelease) {
            leavesKeysUntilRelease_ = false;
        }
        event->accept();
        return true;
    }
    // While recording every key belongs to the recorder, Tab and the
    // window's shortcuts included.
    if (recorder_.isRecording() &&
        (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        keyPressEvent(key);
        return true;
    }
    return QPushButton::event(event);
}

void ShortcutRecorderControl::keyPressEvent(QKeyEvent* event) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!recorder_.isRecording()) {
        QPushButton::keyPressEvent(event);
        return;
    }
    event->accept();
    // A lone modifier press is part of the chord still being pressed.
    switch (event->key()) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_AltGr:
            return;
        default:
            break;
    }
    std::optional<KeyEvent> key = keyEventFromQt(*event);
    if (!key) {
        // A key without a code records no shortcut, as Escape does.
        recorder_.capture(std::nullopt);
        return;
    }
    recorder_.keyDown(*key);
}

void ShortcutRecorderControl::focusOutEvent(QFocusEvent* event) {
    VORSETT_ASSERT_MAIN_QUEUE();
    recorder_.stopRecording();
    QPushButton::focusOutEvent(event);
}

}  // namespace vorsett
