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
};

}  // namespace vorsett
