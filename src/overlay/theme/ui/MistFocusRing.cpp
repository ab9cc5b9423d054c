#include "overlay/theme/ui/MistFocusRing.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace vorsett {

void drawMistFocusRing(QPainter& painter, const QWidget& control, const QRectF& centreLine,
                       double radius) {
    painter.save();
    // Opaque whatever the control's own opacity: the ring must be found at a
    // glance.
    painter.setOpacity(1);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath ring;
    ring.addRoundedRect(centreLine, radius, radius);
    painter.strokePath(ring,
                       QPen(control.palette().color(QPalette::Active, QPalette::Highlight), 2));
    painter.restore();
}

}  // namespace vorsett
