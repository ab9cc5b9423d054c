#include "overlay/theme/ui/OverlayOverflowLayerView.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>

#include "overlay/theme/ui/OverlayLayerViewTraits.h"
#include "platform/qt/QtConversions.h"

namespace vorsett {

OverlayOverflowLayerView::OverlayOverflowLayerView(QWidget* parent) : QWidget(parent) {
    applyOverlayLayerViewTraits(this);
}

void OverlayOverflowLayerView::update(const Rect& frame, bool isTop, bool usesRule, bool isVisible,
                                      const Color& color, const std::optional<Color>& ruleColor,
                                      double gradientOpacity) {
    setGeometry(toQt(frame).toRect());
    setVisible(isVisible);
    isTop_ = isTop;
    usesRule_ = usesRule;
    color_ = color;
    ruleColor_ = ruleColor.value_or(color);
    gradientOpacity_ = gradientOpacity;
    QWidget::update();
}

void OverlayOverflowLayerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (usesRule_) {
        const double y = isTop_ ? 0 : std::max(height() - 1.0, 0.0);
        painter.fillRect(QRectF(0, y, width(), 1), toQColor(ruleColor_));
        return;
    }
    QLinearGradient gradient(0, 0, 0, height());
    const QColor opaque = toQColor(color_.withAlpha(gradientOpacity_));
    const QColor clear = toQColor(color_.withAlpha(0));
    gradient.setColorAt(0, isTop_ ? opaque : clear);
    gradient.setColorAt(1, isTop_ ? clear : opaque);
    painter.fillRect(rect(), gradient);
}

}  // namespace vorsett
