#pragma once

#include <QWidget>
#include <optional>

#include "overlay/theme/OverlayAppearanceEnvironment.h"
#include "app/OverlayTheme.h"

namespace vorsett {

// Covers a panel's material with its theme's wash: the tokens' `wash` at
// `washOpacity`. Without an environment of its own it uses the environment
// of its effective appearance.
class PanelLuminanceWashView : public QWidget {
  public:
    explicit PanelLuminanceWashView(QWidget* parent = nullptr);

    OverlayTheme theme() const { return theme_; }
    void setTheme(OverlayTheme theme);

    std::optional<OverlayAppearanceEnvironment> environment;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    OverlayTheme theme_ = OverlayTheme::mist;
};

}  // namespace vorsett
