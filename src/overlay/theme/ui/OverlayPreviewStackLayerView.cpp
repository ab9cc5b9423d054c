#include "overlay/theme/ui/OverlayPreviewStackLayerView.h"

#include <QPainter>
#include <QPainterPath>

#include "overlay/theme/ui/OverlayLayerViewTraits.h"
#include "platform/qt/QtConversions.h"

namespace vorsett {

OverlayPreviewStackLayerView::OverlayPreviewStackLayerView(QWidget* parent) : QWidget(parent) {
    applyOverlayLayerViewTraits(this);
}

void OverlayPreviewStackLayerView::update(const std::optional<Rect>& cardFrame,
                                          const OverlayThemeTokens& tokens, bool bordered) {
    if (!cardFrame) {
        setGeometry(QRect());
        hide();
    } else {
        const double inset = cardFrame->width() * sideInset;
        const Rect frame{cardFrame->minX() + inset, cardFrame->minY() - peek,
                         cardFrame->width() - 2 * inset, cardFrame->height()};
        setGeometry(toQt(frame).toRect());
        show();
    }
    fill_ = tokens.previewStackCard;
    border_ = tokens.hairline;
    borderWidth_ = bordered ? 1 : 0;
    QWidget::update();
}

void OverlayPreviewStackLayerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(card, toQColor(fill_));
    if (borderWidth_ > 0) {
        // The border lies inside the card's edge, as a layer border does.
        QPainterPath inner;
        const double half = borderWidth_ / 2;
        inner.addRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), cornerRadius - half,
                             cornerRadius - half);
        painter.strokePath(inner, QPen(toQColor(border_), borderWidth_));
    }
}

}  // namespace vorsett
