#pragma once

#include <QLabel>

namespace vorsett {

// A one-line label that shows as much of its text as its width allows and
// an ellipsis for the rest, at `mode`'s end. Its text, accessible name and
// tool tip stay whole. Plain text only.
class ElidedLabel : public QLabel {
  public:
    explicit ElidedLabel(const QString& text, Qt::TextElideMode mode = Qt::ElideRight,
                         QWidget* parent = nullptr);

    // Shortened to an ellipsis, it still needs its line's height.
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Qt::TextElideMode mode_;
};

}  // namespace vorsett
