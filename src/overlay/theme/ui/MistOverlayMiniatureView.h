#pragma once

#include <QWidget>

namespace vorsett {

// A fixed 252 x 156 drawing of the switcher overlay in the mist theme of the
// view's own appearance, for the welcome window.
class MistOverlayMiniatureView : public QWidget {
  public:
    explicit MistOverlayMiniatureView(QWidget* parent = nullptr);

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void updateShadow();
};

}  // namespace vorsett
