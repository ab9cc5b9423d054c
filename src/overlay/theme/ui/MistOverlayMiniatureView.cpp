#include "overlay/theme/ui/MistOverlayMiniatureView.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>

#include "overlay/theme/MistOverlayMiniature.h"
#include "overlay/theme/OverlayThemeCache.h"
#include "platform/qt/QtConversions.h"
#include "platform/qt/QtSystemAppearance.h"

namespace vorsett {

namespace {

MistOverlayMiniature miniatureFor(const QWidget& view) {
    const OverlayAppearanceEnvironment env = OverlayAppearanceEnvironment::forAppearance(
        QtSystemAppearance::appearanceOfPalette(view.palette()));
    return MistOverlayMiniature::drawing(
        OverlayThemeCache::tokens(OverlayTheme::mist, env),
        Size{static_cast<double>(view.width()), static_cast<double>(view.height())});
}

QPainterPath roundedPath(const Rect& rect, double radius) {
    QPainterPath path;
    if (radius > 0) {
        path.addRoundedRect(toQt(rect), radius, radius);
    } else {
        path.addRect(toQt(rect));
    }
    return path;
}

}  // namespace

MistOverlayMiniatureView::MistOverlayMiniatureView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
    setGraphicsEffect(new QGraphicsDropShadowEffect(this));
}

QSize MistOverlayMiniatureView::sizeHint() const {
    return QSize(static_cast<int>(MistOverlayMiniature::size.width),
                 static_cast<int>(MistOverlayMiniature::size.height));
}

void MistOverlayMiniatureView::updateShadow() {
    auto* shadow = static_cast<QGraphicsDropShadowEffect*>(graphicsEffect());
    if (shadow == nullptr) {
        return;
    }
    const MistOverlayMiniature m = miniatureFor(*this);
    shadow->setColor(toQColor(m.shadowColor.withAlpha(m.shadowOpacity)));
    shadow->setBlurRadius(m.shadowRadius);
    // The offset is y upward; the widget is y downward.
    shadow->setOffset(m.shadowOffset.width, -m.shadowOffset.height);
}

void MistOverlayMiniatureView::paintEvent(QPaintEvent*) {
    const MistOverlayMiniature m = miniatureFor(*this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath panel = roundedPath(m.panel, m.panelRadius);
    const QPainterPath window = roundedPath(m.window, m.windowRadius);
    for (const auto& fill : m.fills) {
        painter.save();
        painter.setClipPath(fill.clippedToWindow ? panel.intersected(window) : panel);
        if (fill.shape == MistOverlayMiniature::Fill::Shape::ellipse) {
            QPainterPath circle;
            circle.addEllipse(toQt(fill.rect));
            painter.fillPath(circle, toQColor(fill.color));
        } else {
            painter.fillPath(roundedPath(fill.rect, fill.radius), toQColor(fill.color));
        }
        painter.restore();
    }
    painter.strokePath(panel, QPen(toQColor(m.outlineColor), 1));
}

void MistOverlayMiniatureView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        updateShadow();
        update();
    }
}

void MistOverlayMiniatureView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateShadow();
}

}  // namespace vorsett
