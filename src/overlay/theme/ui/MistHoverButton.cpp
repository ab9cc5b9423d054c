#include "overlay/theme/ui/MistHoverButton.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "overlay/theme/ui/MistFocusRing.h"
#include "platform/qt/QtConversions.h"

namespace vorsett {

namespace {

double runWidth(const MistHoverButton::Run& run) {
    if (!run.image.isNull()) {
        return run.image.width() / run.image.devicePixelRatio();
    }
    return QFontMetricsF(run.font).horizontalAdvance(run.text);
}

}  // namespace

MistHoverButton::MistHoverButton(QWidget* parent) : QAbstractButton(parent) {
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::TabFocus);
}

void MistHoverButton::setTokens(const OverlayThemeTokens& tokens) {
    tokens_ = tokens;
    updateAppearance();
}

double MistHoverButton::titleWidth() const {
    double width = 0;
    for (const Run& run : title_) {
        width += runWidth(run);
    }
    return width;
}

void MistHoverButton::setLayer(std::optional<Color> background, double borderWidth,
                               Color borderColor) {
    background_ = background;
    borderWidth_ = borderWidth;
    borderColor_ = borderColor;
    update();
}

void MistHoverButton::setTitleRuns(std::vector<Run> runs) {
    title_ = std::move(runs);
    updateGeometry();
    update();
}

void MistHoverButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(alpha_);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
    if (background_) {
        painter.fillPath(shape, toQColor(*background_));
    }
    if (borderWidth_ > 0) {
        const double half = borderWidth_ / 2;
        QPainterPath border;
        border.addRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half),
                              cornerRadius_ - half, cornerRadius_ - half);
        painter.strokePath(border, QPen(toQColor(borderColor_), borderWidth_));
    }
    // The title is placed as asked (centred unless told otherwise); runs
    // share one baseline.
    double ascent = 0;
    double descent = 0;
    for (const Run& run : title_) {
        if (run.image.isNull()) {
            QFontMetricsF metrics(run.font);
            ascent = std::max(ascent, metrics.ascent());
            descent = std::max(descent, metrics.descent());
        }
    }
    double x = titleLeftAligned_ ? titleShift_ : (width() - titleWidth()) / 2 + titleShift_;
    const double baseline = (height() - (ascent + descent)) / 2 + ascent;
    for (const Run& run : title_) {
        if (!run.image.isNull()) {
            const double w = run.image.width() / run.image.devicePixelRatio();
            const double h = run.image.height() / run.image.devicePixelRatio();
            painter.drawImage(QRectF(x, baseline - run.imageBaselineOffset - h, w, h), run.image);
            x += w;
            continue;
        }
        painter.setFont(run.font);
        painter.setPen(toQColor(run.color));
        painter.drawText(QPointF(x, baseline), run.text);
        x += runWidth(run);
    }
    if (hasFocus()) {
        // Along the edge, over the fill: the button has no room outside it.
        drawMistFocusRing(painter, *this, QRectF(rect()).adjusted(1, 1, -1, -1),
                          std::max(0.0, cornerRadius_ - 1));
    }
}

void MistHoverButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    pointerIsInside_ = true;
    updateAppearance();
}

void MistHoverButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    pointerIsInside_ = false;
    updateAppearance();
}

void MistHoverButton::mousePressEvent(QMouseEvent* event) {
    isPressed_ = true;
    updateAppearance();
    QAbstractButton::mousePressEvent(event);
}

void MistHoverButton::mouseReleaseEvent(QMouseEvent* event) {
    // The click is delivered before the pressed look goes.
    QAbstractButton::mouseReleaseEvent(event);
    isPressed_ = false;
    updateAppearance();
}

void MistHoverButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        updateAppearance();
    }
}

}  // namespace vorsett
