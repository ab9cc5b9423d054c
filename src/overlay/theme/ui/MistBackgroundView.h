#pragma once

#include <QWidget>
#include <functional>
#include <vector>

class QBoxLayout;

namespace vorsett {

class PanelLuminanceWashView;

// The background of the program's own windows: the mist wash over the
// window, with a callback when the appearance changes so the window can
// resolve its tokens again.
class MistBackgroundView : public QWidget {
  public:
    explicit MistBackgroundView(QWidget* parent = nullptr);

    std::function<void()> appearanceDidChange;

    PanelLuminanceWashView* wash() const { return wash_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    PanelLuminanceWashView* wash_;
};

// Makes each view take the full width of the layout's box, less its margins.
void pinFullWidth(const std::vector<QWidget*>& views, QBoxLayout* layout);

}  // namespace vorsett
