#pragma once

#include <QWidget>
#include <optional>

#include "platform/Color.h"
#include "platform/Geometry.h"

namespace vorsett {

// The cue at a scrolled edge of a list: a gradient that fades the content
// out toward the edge, or a 1 pt rule.
class OverlayOverflowLayerView : public QWidget {
  public:
    using QWidget::update;

    explicit OverlayOverflowLayerView(QWidget* parent = nullptr);

    // Places and colours the cue. The gradient runs from `color` at
    // `gradientOpacity` at the edge (the top for the top cue, else the
    // bottom) to `color` at opacity 0; the rule takes `ruleColor`, else
    // `color`, and lies along the view's top for the top cue, else its bottom.
    void update(const Rect& frame, bool isTop, bool usesRule, bool isVisible, const Color& color,
                const std::optional<Color>& ruleColor = std::nullopt, double gradientOpacity = 1);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool isTop_ = true;
    bool usesRule_ = false;
    Color color_;
    Color ruleColor_;
    double gradientOpacity_ = 1;
};

}  // namespace vorsett
