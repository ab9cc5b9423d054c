#include "overlay/views/ui/OverlayRoundedView.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "overlay/theme/ui/MistAccessibility.h"
#include "platform/qt/QtConversions.h"

namespace vorsett {

OverlayRoundedView::OverlayRoundedView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setMistAccessibleKind(this, MistAccessibleKind::hidden);
}

void OverlayRoundedView::setLayer(std::optional<Color> fill, double cornerRadius,
                                  double borderWidth, Color borderColor) {
    fill_ = fill;
    cornerRadius_ = cornerRadius;
    borderWidth_ = borderWidth;
    borderColor_ = borderColor;
    update();
}

void OverlayRoundedView::setCornerRadius(double radius) {
    cornerRadius_ = radius;
    update();
}

void OverlayRoundedView::setMask(std::optional<Rect> mask) {
    mask_ = mask;
    update();
}

void OverlayRoundedView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (mask_) {
        painter.setClipRect(toQt(*mask_));
    }
    const double radius = std::min(cornerRadius_, std::min(width(), height()) / 2.0);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    if (fill_) {
        painter.fillPath(shape, toQColor(*fill_));
    }
    if (borderWidth_ > 0) {
        painter.strokePath(shape, QPen(toQColor(borderColor_), borderWidth_));
    }
}

}  // namespace vorsett
