#include "control/ui/PanelMaterialView.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include "platform/Installed.h"
#include "platform/SystemAppearance.h"
#include "platform/qt/QtConversions.h"
#include "platform/qt/QtSystemAppearance.h"

namespace vorsett {

namespace {

// How much of the material shows through where nothing else is drawn. The
// wash above it adds the theme's tint; together they read as a frosted panel
// over whatever lies behind.
constexpr double materialOpacity = 0.86;

bool reducesTransparency() {
    return Installed<SystemAppearance>::isInstalled() &&
           Installed<SystemAppearance>::get().displayOptions().reduceTransparency;
}

QPainterPath roundedPath(const QRectF& rect) {
    QPainterPath path;
    path.addRoundedRect(rect, PanelMaterialView::cornerRadius, PanelMaterialView::cornerRadius);
    return path;
}

}  // namespace

PanelMaterialView::PanelMaterialView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

Color PanelMaterialView::materialColor(bool isDark, bool reduceTransparency) {
    const Color base = isDark ? Color::rgb8(38, 38, 42) : Color::rgb8(246, 246, 248);
    return base.withAlpha(reduceTransparency ? 1.0 : materialOpacity);
}

void PanelMaterialView::updateMaskImage() {
    layoutFillingSubviews();
    const Size size = fromQt(QSizeF(this->size()));
    if (size.width == maskSize_.width && size.height == maskSize_.height) {
        return;
    }
    maskSize_ = size;
    if (width() <= 0 || height() <= 0) {
        maskImage_ = QBitmap();
        clearMask();
        return;
    }
    QBitmap mask(this->size());
    mask.fill(Qt::color0);
    {
        QPainter painter(&mask);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::color1);
        painter.drawPath(roundedPath(QRectF(QPointF(0, 0), QSizeF(this->size()))));
    }
    maskImage_ = mask;
    setMask(maskImage_);
    applyMaskToWindow();
}

void PanelMaterialView::applyMaskToWindow() {
    QWidget* top = window();
    if (top == this || top == nullptr || maskImage_.isNull()) {
        return;
    }
    // Only a backdrop that is the whole window gives the window its shape.
    if (geometry() == top->rect()) {
        top->setMask(maskImage_);
    }
}

void PanelMaterialView::addFillingSubview(QWidget* view) {
    view->setParent(this);
    view->setGeometry(rect());
    view->raise();
    view->show();
    fillingSubviews_.emplace_back(view);
}

void PanelMaterialView::layoutFillingSubviews() {
    for (const QPointer<QWidget>& view : fillingSubviews_) {
        if (view && view->geometry() != rect()) {
            view->setGeometry(rect());
        }
    }
}

void PanelMaterialView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutFillingSubviews();
    updateMaskImage();
}

void PanelMaterialView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        update();
    }
}

void PanelMaterialView::paintEvent(QPaintEvent* event) {
    const bool isDark = QtSystemAppearance::paletteIsDark(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(event->rect());
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(event->rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.fillPath(roundedPath(QRectF(rect())),
                     toQColor(materialColor(isDark, reducesTransparency())));
}

}  // namespace vorsett
