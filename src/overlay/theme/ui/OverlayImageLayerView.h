#pragma once

#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include "overlay/theme/OverlayLayerImageCache.h"
#include "platform/Geometry.h"
#include "platform/Image.h"

namespace vorsett {

// Shows one image as a ready bitmap rendered at the exact pixel size its
// layer needs on its screen and for its appearance, taken from the shared
// layer image cache. It draws nothing else, is transparent to the pointer
// and is not an accessibility element of its own.
//
// The owner sets the four inputs, then the frame (hiding the view when it has
// no image or no frame), then calls `layoutImageLayer()`.
class OverlayImageLayerView : public QWidget {
  public:
    explicit OverlayImageLayerView(QWidget* parent = nullptr);

    std::shared_ptr<const Image> sourceImage;
    // Show the image's own bitmap unchanged instead of one made for the layer.
    bool preservesBitmapResolution = false;
    // Application icons are enlarged about the centre to hide their margin.
    bool isApplicationIcon = false;
    // Pixels per point to render at instead of the screen's.
    std::optional<double> backingScaleOverride;

    // Places the image layer for the current bounds and renders if needed.
    void layoutImageLayer();
    // Renders the image for the layer if its inputs changed.
    void rasterizeImage();

    // The image layer, in the view's coordinates.
    const Rect& imageLayerFrame() const { return imageLayerFrame_; }
    // The inputs of the bitmap shown now; none when nothing is shown.
    const std::optional<OverlayLayerImageCache::Key>& rasterKey() const { return rasterKey_; }
    const std::shared_ptr<const Image>& shownBitmap() const { return bitmap_; }

    // The name of a widget's effective appearance, as the cache keys it.
    static std::string appearanceName(const QWidget& widget);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

  private:
    double backingScale() const;

    Rect imageLayerFrame_;
    std::optional<OverlayLayerImageCache::Key> rasterKey_;
    std::shared_ptr<const Image> bitmap_;
};

}  // namespace vorsett
