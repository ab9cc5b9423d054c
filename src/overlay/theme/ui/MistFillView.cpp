#include "overlay/theme/ui/MistFillView.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "overlay/theme/ui/MistAccessibility.h"
#include "platform/qt/QtConversions.h"

namespace vorsett {

MistFillView::MistFillView(std::optional<double> width, std::optional<double> height,
                           QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_NoSystemBackground);
    // A plain fill is decoration.
    setMistAccessibleKind(this, MistAccessibleKind::hidden);
    if (width) {
        setFixedWidth(static_cast<int>(std::lround(*width)));
    }
    if (height) {
        setFixedHeight(static_cast<int>(std::lround(*height)));
    }
}

void MistFillView::setColor(const Color& color) {
    color_ = color;
    update();
}

void MistFillView::setCornerRadius(double radius) {
    cornerRadius_ = radius;
    update();
}

void MistFillView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (cornerRadius_ <= 0) {
        painter.fillRect(rect(), toQColor(color_));
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
    painter.fillPath(shape, toQColor(color_));
}

}  // namespace vorsett
