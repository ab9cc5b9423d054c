#pragma once

#include <QWidget>
#include <optional>

#include "overlay/theme/OverlayThemeTokens.h"
#include "platform/Geometry.h"

namespace vorsett {

// The card stacked behind the preview: narrower than the preview and
// peeking out above it.
class OverlayPreviewStackLayerView : public QWidget {
  public:
    using QWidget::update;

    static constexpr double cornerRadius = 10;
    // How far the card peeks out above the preview.
    static constexpr double peek = 12;
    // The share of the card's width taken in on each side.
    static constexpr double sideInset = 0.05;

    explicit OverlayPreviewStackLayerView(QWidget* parent = nullptr);

    // Places the card for the preview frame `cardFrame`; hidden without one.
    void update(const std::optional<Rect>& cardFrame, const OverlayThemeTokens& tokens,
                bool bordered);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Color fill_;
    Color border_;
    double borderWidth_ = 0;
};

}  // namespace vorsett
