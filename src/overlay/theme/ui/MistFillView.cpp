#include "overlay/theme/ui/MistFillView.h"

#include <QPainter>
#include <cmath>

#include "platform/qt/QtConversions.h"

namespace vorsett {

MistFillView::MistFillView(std::optional<double> width, std::optional<double> height,
                           QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_NoSystemBackground);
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

void MistFillView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), toQColor(color_));
}

}  // namespace vorsett
