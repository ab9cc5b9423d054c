#pragma once

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPalette>
#include <memory>
#include <string>

#include "overlay/theme/ui/OverlayImageLayerView.h"
#include "platform/Color.h"
#include "platform/Font.h"
#include "platform/TextMeasurer.h"
#include "platform/qt/QtConversions.h"
#include "platform/qt/QtTextMeasurer.h"

// Small helpers shared by the files of the overlay chrome view.
namespace vorsett::chrome_support {

inline QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

inline const Font scopeTitleFont = Font::system(15, FontWeight::semibold);
inline const Font scopeCountsFont = Font::system(12.5);
inline const Font targetTitleFont = Font::system(15, FontWeight::semibold);

inline QLabel* makeLabel(QWidget* parent, const Font& font) {
    auto* label = new QLabel(parent);
    label->setFont(QtTextMeasurer::qFont(font));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(false);
    return label;
}

inline void setTextColor(QWidget* widget, const Color& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, toQColor(color));
    palette.setColor(QPalette::Text, toQColor(color));
    widget->setPalette(palette);
}

inline void setFrame(QWidget* widget, const Rect& rect) {
    widget->setGeometry(toQt(rect).toRect());
}

// Shows `image` (or hides the view), as an application icon or a plain image.
inline void showImage(OverlayImageLayerView* view, std::shared_ptr<const Image> image,
                      bool isApplicationIcon) {
    view->sourceImage = std::move(image);
    view->isApplicationIcon = isApplicationIcon;
    view->preservesBitmapResolution = false;
    view->backingScaleOverride.reset();
    view->setVisible(view->sourceImage != nullptr);
    view->layoutImageLayer();
}

inline void setOpacity(QWidget* widget, double opacity) {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (opacity >= 1) {
        if (effect != nullptr) {
            widget->setGraphicsEffect(nullptr);
        }
        return;
    }
    if (effect == nullptr) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

inline Color withAlphaTimes(Color color, double factor) {
    color.alpha *= factor;
    return color;
}

inline double measured(const QLabel* label, const Font& font) {
    return textMeasurer().measuredTextWidth(label->text().toStdString(), font);
}

}  // namespace vorsett::chrome_support
