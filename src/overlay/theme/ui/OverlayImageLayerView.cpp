#include "overlay/theme/ui/OverlayImageLayerView.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include "overlay/theme/OverlayImageRaster.h"
#include "overlay/theme/ui/OverlayLayerViewTraits.h"
#include "platform/qt/QtConversions.h"
#include "platform/qt/QtSystemAppearance.h"

namespace vorsett {

OverlayImageLayerView::OverlayImageLayerView(QWidget* parent) : QWidget(parent) {
    applyOverlayLayerViewTraits(this);
}

std::string OverlayImageLayerView::appearanceName(const QWidget& widget) {
    return QtSystemAppearance::paletteIsDark(widget.palette()) ? "darkAqua" : "aqua";
}

double OverlayImageLayerView::backingScale() const {
    std::optional<double> windowScale;
    if (const QWidget* top = window(); top != nullptr && top->windowHandle() != nullptr) {
        windowScale = top->windowHandle()->devicePixelRatio();
    }
    std::optional<double> screenScale;
    if (QScreen* primary = QGuiApplication::primaryScreen(); primary != nullptr) {
        screenScale = primary->devicePixelRatio();
    }
    return OverlayImageRaster::scale(backingScaleOverride, windowScale, screenScale);
}

void OverlayImageLayerView::layoutImageLayer() {
    imageLayerFrame_ = OverlayImageRaster::imageLayerFrame(
        Rect{0, 0, static_cast<double>(width()), static_cast<double>(height())}, isApplicationIcon);
    rasterizeImage();
    update();
}

void OverlayImageLayerView::rasterizeImage() {
    const double scale = backingScale();
    if (!sourceImage) {
        rasterKey_.reset();
        bitmap_.reset();
        update();
        return;
    }
    auto request = OverlayImageRaster::request(imageLayerFrame_.size, sourceImage->size(), scale);
    if (!request) {
        return;
    }
    OverlayLayerImageCache& cache = OverlayLayerImageCache::shared();
    OverlayLayerImageCache::Key key =
        cache.key(*sourceImage, request->pixelSize.width, request->pixelSize.height,
                  appearanceName(*this), preservesBitmapResolution);
    if (rasterKey_ == key) {
        return;
    }
    rasterKey_ = key;
    // A bitmap that cannot be made clears the layer; the key stays, so the
    // same inputs are not retried.
    bitmap_ = cache.bitmap(sourceImage, key, request->drawSize, scale);
    update();
}

void OverlayImageLayerView::paintEvent(QPaintEvent*) {
    if (!bitmap_ || bitmap_->pixelWidth() == 0 || bitmap_->pixelHeight() == 0) {
        return;
    }
    // The bitmap is fitted into the layer keeping its aspect ratio.
    const double fit = std::min(imageLayerFrame_.width() / bitmap_->pixelWidth(),
                                imageLayerFrame_.height() / bitmap_->pixelHeight());
    const double w = bitmap_->pixelWidth() * fit;
    const double h = bitmap_->pixelHeight() * fit;
    const QRectF target(imageLayerFrame_.midX() - w / 2, imageLayerFrame_.midY() - h / 2, w, h);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipRect(toQt(imageLayerFrame_));
    QImage image = toQImage(*bitmap_);
    image.setDevicePixelRatio(1);
    painter.drawImage(target, image);
}

void OverlayImageLayerView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutImageLayer();
}

void OverlayImageLayerView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    layoutImageLayer();
}

void OverlayImageLayerView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        rasterizeImage();
    }
}

bool OverlayImageLayerView::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // Moving to a screen of another backing scale renders again.
    if (event->type() == QEvent::ScreenChangeInternal) {
        rasterizeImage();
    }
    return handled;
}

}  // namespace vorsett
