#include "windows/ui/PaneSegmentButton.h"

#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>

#include "platform/qt/QtConversions.h"
#include "windows/ui/WindowKit.h"

namespace vorsett {

namespace {

constexpr double cornerRadius = 6;

}  // namespace

PaneSegmentButton::PaneSegmentButton(const QString& title, QWidget* parent)
    : QAbstractButton(parent) {
    setCheckable(true);
    setText(title);
    setAccessibleName(title);
    setFocusPolicy(Qt::TabFocus);
}

QSize PaneSegmentButton::sizeHint() const {
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(text()) + 24, metrics.height() + 10);
}

void PaneSegmentButton::focusInEvent(QFocusEvent* event) {
    const Qt::FocusReason reason = event->reason();
    showsFocus_ = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                  reason == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
}

void PaneSegmentButton::focusOutEvent(QFocusEvent* event) {
    showsFocus_ = false;
    QAbstractButton::focusOutEvent(event);
}

void PaneSegmentButton::paintEvent(QPaintEvent*) {
    const OverlayThemeTokens tokens = windowTokens(*this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath shape;
    shape.addRoundedRect(box, cornerRadius, cornerRadius);
    Color textColor = tokens.primaryText;
    if (isChecked()) {
        painter.fillPath(shape, toQColor(tokens.accentText));
        textColor = textColorOn(tokens.accentText);
    } else {
        painter.fillPath(shape, toQColor(isDown()       ? tokens.controlPressedFill
                                         : underMouse() ? tokens.controlHoverFill
                                                        : tokens.controlFill));
        painter.strokePath(shape, QPen(toQColor(tokens.hairline), 1));
    }
    if (!isEnabled()) {
        textColor = tokens.tertiaryText;
    }
    if (hasFocus() && showsFocus_) {
        if (isChecked()) {
            // A ring of the focus colour would vanish on the accent fill, so
            // the chosen segment is ringed inside, in its title's colour.
            QPainterPath ring;
            ring.addRoundedRect(QRectF(rect()).adjusted(4, 4, -4, -4), cornerRadius - 3,
                                cornerRadius - 3);
            painter.strokePath(ring, QPen(toQColor(textColor), 2));
        } else {
            // In the accent, as the chosen segment is filled: the desktop's
            // lighter focus colour is too faint on the quiet fill.
            QPainterPath ring;
            ring.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), cornerRadius, cornerRadius);
            painter.strokePath(ring, QPen(toQColor(tokens.accentText), 2));
        }
    }
    painter.setPen(toQColor(textColor));
    QFont titleFont = font();
    titleFont.setWeight(isChecked() ? QFont::DemiBold : QFont::Normal);
    painter.setFont(titleFont);
    painter.drawText(rect(), Qt::AlignCenter,
                     QFontMetrics(titleFont).elidedText(text(), Qt::ElideRight, width() - 12));
}

}  // namespace vorsett
