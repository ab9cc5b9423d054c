#pragma once

#include <QPushButton>
#include <optional>

#include "platform/KeyEvent.h"
#include "windows/ShortcutRecorder.h"

class QKeyEvent;

namespace vorsett {

// The push button through which the user sets one keyboard shortcut: it shows
// the shortcut, records the next key press when clicked, and keeps what its
// owner's capture handler accepts. While the event tap records for it, the
// owner feeds it with `recorder().capture(...)`; otherwise it reads the key
// presses it receives itself.
class ShortcutRecorderControl : public QPushButton {
  public:
    ShortcutRecorderControl(std::optional<KeyboardShortcut> shortcut, bool allowsClearing,
                            bool recordsKeyOnly, QWidget* parent = nullptr);

    ShortcutRecorder& recorder() { return recorder_; }
    const ShortcutRecorder& recorder() const { return recorder_; }

    // The key event a Qt key press stands for, by the virtual key codes of the
    // ANSI keyboard; Alt is command, Super option and Ctrl control, as the
    // desktop backend maps them. Nothing for a key without such a code.
    static std::optional<KeyEvent> keyEventFromQt(const QKeyEvent& event);

    // Whether the event tap takes the key presses of the running recording
    // and hands their shortcut to `recorder().capture(...)`. On a desktop
    // where the tap sees keys without keeping them from this window, the
    // presses that arrive here too are then left to the tap, and so is the
    // press that ended the recording, until its key is released: a Space
    // that was recorded must not press the button again.
    void setRecordsAtTap(bool atTap);
    bool recordsAtTap() const { return recordsAtTap_; }

    // At least its minimum width, so layouts that place it by its hint keep
    // room for a long shortcut.
    QSize sizeHint() const override;

  protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    void showRecorder();

    ShortcutRecorder recorder_;
    bool wasRecording_ = false;
    bool recordsAtTap_ = false;
    bool leavesKeysUntilRelease_ = false;
};

}  // namespace vorsett
