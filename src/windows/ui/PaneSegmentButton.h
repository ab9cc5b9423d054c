#pragma once

#include <QAbstractButton>

namespace vorsett {

// One segment of the settings window's pane selector. The chosen segment is
// filled with the accent colour and its title drawn in a colour readable on
// it, so the pane shown is plain to see in a light and a dark appearance
// alike; the others are drawn as quiet controls.
class PaneSegmentButton : public QAbstractButton {
  public:
    explicit PaneSegmentButton(const QString& title, QWidget* parent = nullptr);

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    // The focus came from the keyboard, so its ring is shown; a window that
    // opens with the focus here shows none, which would read as a second
    // chosen pane.
    bool showsFocus_ = false;
};

}  // namespace vorsett
