#include "overlay/theme/ui/OverlayTargetLiftView.h"

#include <QPainter>

#include "overlay/theme/ui/OverlayLayerViewTraits.h"
#include "platform/qt/QtConversions.h"

namespace vorsett {

OverlayTargetLiftView::OverlayTargetLiftView(QWidget* parent) : QWidget(parent) {
    applyOverlayLayerViewTraits(this);
}

void OverlayTargetLiftView::setTargetLayer(const TargetLayer& layer) {
    targetLayer_ = layer;
    update();
}

void OverlayTargetLiftView::paintEvent(QPaintEvent*) {
    if (!targetLayer_.color || targetLayer_.frame.isEmpty()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(rect());
    const QColor color = toQColor(*targetLayer_.color);
    if (targetLayer_.shape.isEmpty()) {
        painter.fillRect(toQt(targetLayer_.frame), color);
        return;
    }
    painter.translate(targetLayer_.frame.minX(), targetLayer_.frame.minY());
    painter.fillPath(targetLayer_.shape, color);
}

}  // namespace vorsett
