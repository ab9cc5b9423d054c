#include "overlay/views/ui/ContentLayerViews.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "overlay/theme/ui/OverlayLayerViewTraits.h"
#include "platform/qt/QtConversions.h"

namespace vorsett {

Rect finiteOrZero(const Rect& rect) {
    if (!std::isfinite(rect.origin.x) || !std::isfinite(rect.origin.y) ||
        !std::isfinite(rect.size.width) || !std::isfinite(rect.size.height)) {
        return Rect{};
    }
    return rect;
}

ContentImageLayerView::ContentImageLayerView(QWidget* parent) : OverlayImageLayerView(parent) {}

void ContentImageLayerView::dress(std::shared_ptr<const Image> image, const Rect& frame,
                                  bool applicationIcon, bool keepsBitmapResolution,
                                  double cornerRadius, double opacity) {
    const bool hasImage = image != nullptr;
    const QRect geometryNow = toQt(finiteOrZero(frame)).toAlignedRect();
    // Dressing a view again with what it shows costs nothing, so an
    // unchanged model repaints nothing.
    if (sourceImage == image && isApplicationIcon == applicationIcon &&
        preservesBitmapResolution == keepsBitmapResolution && !backingScaleOverride &&
        geometry() == geometryNow && isHidden() == !hasImage && cornerRadius_ == cornerRadius &&
        opacity_ == opacity && (hasImage ? shownBitmap() != nullptr : true)) {
        return;
    }
    sourceImage = std::move(image);
    isApplicationIcon = applicationIcon;
    preservesBitmapResolution = keepsBitmapResolution;
    backingScaleOverride.reset();
    setGeometry(geometryNow);
    setHidden(!hasImage);
    cornerRadius_ = cornerRadius;
    opacity_ = opacity;
    layoutImageLayer();
}

void ContentImageLayerView::empty() {
    dress(nullptr, Rect{}, false, false, 0, 1);
}

void ContentImageLayerView::setImageOpacity(double opacity) {
    if (opacity_ != opacity) {
        opacity_ = opacity;
        update();
    }
}

void ContentImageLayerView::paintEvent(QPaintEvent*) {
    const std::shared_ptr<const Image>& bitmap = shownBitmap();
    if (!bitmap || bitmap->pixelWidth() == 0 || bitmap->pixelHeight() == 0) {
        return;
    }
    const Rect& layer = imageLayerFrame();
    const double fit =
        std::min(layer.width() / bitmap->pixelWidth(), layer.height() / bitmap->pixelHeight());
    const double w = bitmap->pixelWidth() * fit;
    const double h = bitmap->pixelHeight() * fit;
    const QRectF target(layer.midX() - w / 2, layer.midY() - h / 2, w, h);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity_);
    QPainterPath clip;
    clip.addRoundedRect(toQt(layer), cornerRadius_, cornerRadius_);
    painter.setClipPath(clip);
    QImage image = toQImage(*bitmap);
    image.setDevicePixelRatio(1);
    painter.drawImage(target, image);
}

ContentSurfaceView::ContentSurfaceView(QWidget* parent) : OverlaySurfaceLayerView(parent) {}

void ContentSurfaceView::setCornerRadius(double radius) {
    if (cornerRadius_ == radius) {
        return;
    }
    cornerRadius_ = radius;
    QWidget::update();
}

void ContentSurfaceView::setBorder(std::optional<Color> color, double width) {
    if (borderColor_ == color && borderWidth_ == width) {
        return;
    }
    borderColor_ = color;
    borderWidth_ = width;
    QWidget::update();
}

void ContentSurfaceView::paintEvent(QPaintEvent*) {
    if (!color()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
    painter.fillPath(path, toQColor(*color()));
    if (borderColor_ && borderWidth_ > 0) {
        QPainterPath border;
        const double inset = borderWidth_ / 2;
        border.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset),
                              cornerRadius_ - inset, cornerRadius_ - inset);
        painter.strokePath(border, QPen(toQColor(*borderColor_), borderWidth_));
    }
}

ContentTargetLiftView::ContentTargetLiftView(QWidget* parent) : OverlayTargetLiftView(parent) {}

void ContentTargetLiftView::setLift(std::optional<OverlayThemeTokens::LiftShadow> shadow,
                                    std::optional<Color> borderColor, double borderWidth,
                                    double cornerRadius) {
    shadow_ = shadow;
    borderColor_ = borderColor;
    borderWidth_ = borderWidth;
    cornerRadius_ = cornerRadius;
    update();
}

void ContentTargetLiftView::paintEvent(QPaintEvent* event) {
    const TargetLayer& layer = targetLayer();
    if (layer.color && !layer.frame.isEmpty() && shadow_) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipRect(rect());
        // The shadow offset is given with y upwards.
        paintSoftShadow(painter, layer.frame, cornerRadius_, shadow_->color, shadow_->radius,
                        Size{shadow_->offset.width, -shadow_->offset.height});
    }
    OverlayTargetLiftView::paintEvent(event);
    if (layer.color && !layer.frame.isEmpty() && borderColor_ && borderWidth_ > 0) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double inset = borderWidth_ / 2;
        QPainterPath border;
        border.addRoundedRect(toQt(layer.frame).adjusted(inset, inset, -inset, -inset),
                              cornerRadius_, cornerRadius_);
        painter.strokePath(border, QPen(toQColor(*borderColor_), borderWidth_));
    }
}

WorkspaceBadgeClipView::WorkspaceBadgeClipView(QWidget* parent) : QWidget(parent) {
    applyOverlayLayerViewTraits(this);
    setObjectName("overlay.workspace-badges");
}

}  // namespace vorsett
