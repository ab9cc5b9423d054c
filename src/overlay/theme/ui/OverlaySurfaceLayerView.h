#pragma once

#include <QWidget>
#include <optional>

#include "platform/Color.h"
#include "platform/Geometry.h"

namespace vorsett {

// A plain coloured surface, transparent to the pointer.
class OverlaySurfaceLayerView : public QWidget {
  public:
    using QWidget::update;

    explicit OverlaySurfaceLayerView(QWidget* parent = nullptr);

    // Places the surface; hidden without a colour or with an empty frame.
    void update(const Rect& frame, const std::optional<Color>& color);

    const std::optional<Color>& color() const { return color_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::optional<Color> color_;
};

}  // namespace vorsett
