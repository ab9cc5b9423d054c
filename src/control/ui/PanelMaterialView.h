#pragma once

#include <QBitmap>
#include <QPointer>
#include <QWidget>
#include <vector>

#include "platform/Color.h"
#include "platform/Geometry.h"

namespace vorsett {

// The backdrop of an overlay panel: the panel's material, clipped to a
// rounded rectangle. There is no blur of what lies behind the window without a
// compositor, so the material is drawn as a translucent fill in the colour of
// the view's appearance (opaque when the user asked for less transparency).
//
// The rounded shape is a mask made for the view's size, and made again only
// when that size changes. When the view is the content of a top-level window
// and covers all of it, the window takes the same shape, so that the corners
// show (and take clicks from) what lies behind it even without a compositor.
class PanelMaterialView : public QWidget {
  public:
    // The corner radius of the overlay panel.
    static constexpr double cornerRadius = 28;

    explicit PanelMaterialView(QWidget* parent = nullptr);

    // Makes `view` a child that always covers the whole backdrop, above the
    // children added before it.
    void addFillingSubview(QWidget* view);

    // Makes the mask for the current size unless it was made for that size.
    // A view whose size is still empty gets no mask.
    void updateMaskImage();

    // The size the current mask was made for; empty before the first one.
    Size maskSize() const { return maskSize_; }
    // The current mask: set where the material is, clear in the corners. A
    // new mask is a new bitmap (its cache key changes).
    const QBitmap& maskImage() const { return maskImage_; }

    // The material's fill for a dark or light appearance, with or without
    // reduced transparency.
    static Color materialColor(bool isDark, bool reduceTransparency);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void applyMaskToWindow();
    void layoutFillingSubviews();

    Size maskSize_;
    QBitmap maskImage_;
    std::vector<QPointer<QWidget>> fillingSubviews_;
};

}  // namespace vorsett
