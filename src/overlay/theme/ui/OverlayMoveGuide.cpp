#include "overlay/theme/ui/OverlayMoveGuide.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include "platform/qt/QtConversions.h"

namespace vorsett {

namespace {

double primaryScreenHeight() {
    QScreen* primary = QGuiApplication::primaryScreen();
    return primary != nullptr ? primary->geometry().height() : 0;
}

}  // namespace

OverlayMoveGuide::OverlayMoveGuide(int level)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus |
                           Qt::NoDropShadowWindowHint),
      level_(level - 1) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::NoFocus);
}

void OverlayMoveGuide::show(QScreen* screen, const Rect& panelFrame, bool isCentered) {
    if (screen == nullptr) {
        return;
    }
    const QRect full = screen->geometry();
    if (geometry() != full) {
        setGeometry(full);
    }
    const double primaryHeight = primaryScreenHeight();
    const Rect screenFrame = flippedVertically(fromQt(QRectF(full)), primaryHeight);
    const Rect visibleFrame =
        flippedVertically(fromQt(QRectF(screen->availableGeometry())), primaryHeight);
    segments_ = OverlayMoveGuidePath::segments(screenFrame, visibleFrame, panelFrame);
    lineOpacity_ = OverlayMoveGuidePath::opacity(isCentered);
    QWidget::show();
    raise();
    update();
}

void OverlayMoveGuide::paintEvent(QPaintEvent*) {
    // The segments are y-up from the screen's bottom; the widget is y-down.
    const double height = this->height();
    QPainterPath path;
    for (const auto& segment : segments_) {
        path.moveTo(segment.start.x, height - segment.start.y);
        path.lineTo(segment.end.x, height - segment.end.y);
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(lineOpacity_);
    // A soft dark edge keeps the white dashes visible on light backgrounds.
    QPen shadow(QColor(0, 0, 0, 153), 3);
    shadow.setDashPattern({2, 4.0 / 3});
    painter.strokePath(path, shadow);
    QPen line(Qt::white, 1);
    line.setDashPattern({6, 4});
    painter.strokePath(path, line);
}

}  // namespace vorsett
