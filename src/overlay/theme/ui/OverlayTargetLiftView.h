#pragma once

#include <QPainterPath>
#include <QWidget>
#include <optional>

#include "platform/Color.h"
#include "platform/Geometry.h"

namespace vorsett {

// The lifted highlight of the current target: one filled shape inside a
// view that clips it to its bounds. The list view places both.
class OverlayTargetLiftView : public QWidget {
  public:
    // The highlight shape, in the lift view's coordinates.
    struct TargetLayer {
        Rect frame;
        std::optional<Color> color;
        // The outline relative to `frame`'s origin; empty fills the frame.
        QPainterPath shape;
    };

    explicit OverlayTargetLiftView(QWidget* parent = nullptr);

    void setTargetLayer(const TargetLayer& layer);
    const TargetLayer& targetLayer() const { return targetLayer_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    TargetLayer targetLayer_;
};

}  // namespace vorsett
