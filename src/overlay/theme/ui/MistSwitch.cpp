#include "overlay/theme/ui/MistSwitch.h"

#include <QPainter>
#include <QPainterPath>

#include "overlay/theme/MistControlStyle.h"
#include "overlay/theme/ui/MistFocusRing.h"
#include "platform/qt/QtConversions.h"

namespace vorsett {

MistSwitch::MistSwitch(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setAttribute(Qt::WA_NoSystemBackground);
    setText(title);
    setAccessibleName(title);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void MistSwitch::setTokens(const OverlayThemeTokens& tokens) {
    tokens_ = tokens;
    update();
}

void MistSwitch::paintEvent(QPaintEvent*) {
    if (!tokens_) {
        return;
    }
    const QRectF trackArea =
        QRectF(rect()).adjusted(focusMargin, focusMargin, -focusMargin, -focusMargin);
    const Rect bounds{0, 0, trackArea.width(), trackArea.height()};
    const MistSwitchDrawing drawing = mistSwitchDrawing(bounds, isChecked(), *tokens_);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (hasFocus()) {
        // Outside the track: on an accent track a ring inside would vanish.
        drawMistFocusRing(painter, *this, trackArea.adjusted(-2.5, -2.5, 2.5, 2.5),
                          drawing.trackRadius + 2.5);
    }
    painter.setOpacity(mistControlAlpha(isEnabled()));
    painter.translate(trackArea.topLeft());
    QPainterPath track;
    track.addRoundedRect(toQt(drawing.track), drawing.trackRadius, drawing.trackRadius);
    painter.fillPath(track, toQColor(drawing.trackFill));
    if (drawing.trackStroke) {
        QPainterPath inner;
        inner.addRoundedRect(toQt(drawing.track).adjusted(0.5, 0.5, -0.5, -0.5),
                             drawing.trackRadius - 0.5, drawing.trackRadius - 0.5);
        painter.strokePath(inner, QPen(toQColor(*drawing.trackStroke), 1));
    }
    QPainterPath knob;
    knob.addEllipse(toQt(drawing.knob));
    painter.fillPath(knob, Qt::white);
    painter.strokePath(knob, QPen(toQColor(Color::black(0.12)), 0.5));
}

}  // namespace vorsett
