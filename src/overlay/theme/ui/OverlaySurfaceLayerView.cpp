#include "overlay/theme/ui/OverlaySurfaceLayerView.h"

#include <QPainter>

#include "overlay/theme/ui/OverlayLayerViewTraits.h"
#include "platform/qt/QtConversions.h"

namespace vorsett {

OverlaySurfaceLayerView::OverlaySurfaceLayerView(QWidget* parent) : QWidget(parent) {
    applyOverlayLayerViewTraits(this);
}

void OverlaySurfaceLayerView::update(const Rect& frame, const std::optional<Color>& color) {
    setGeometry(toQt(frame).toRect());
    color_ = color;
    setVisible(color.has_value() && !frame.isEmpty());
    QWidget::update();
}

void OverlaySurfaceLayerView::paintEvent(QPaintEvent*) {
    if (!color_) {
        return;
    }
    QPainter painter(this);
    painter.fillRect(rect(), toQColor(*color_));
}

}  // namespace vorsett
