#pragma once

#include <QPainter>
#include <QWidget>
#include <memory>
#include <optional>

#include "overlay/theme/OverlayThemeTokens.h"
#include "overlay/theme/ui/OverlayImageLayerView.h"
#include "overlay/theme/ui/OverlaySurfaceLayerView.h"
#include "overlay/theme/ui/OverlayTargetLiftView.h"
#include "overlay/views/ui/SoftShadow.h"
#include "platform/Color.h"
#include "platform/Geometry.h"
#include "platform/Image.h"

namespace vorsett {

// An image layer view of the list with the image's own corner radius and
// opacity: the preview's rounded corners, a faded badge or icon.
class ContentImageLayerView : public OverlayImageLayerView {
  public:
    explicit ContentImageLayerView(QWidget* parent = nullptr);

    // Sets the image and its frame (the zero rectangle when the frame is not
    // finite), hides the view without an image and lays the image out.
    void dress(std::shared_ptr<const Image> image, const Rect& frame, bool applicationIcon,
               bool keepsBitmapResolution, double cornerRadius, double opacity);
    // Back to nothing shown, at the zero frame.
    void empty();
    void setImageOpacity(double opacity);

    double imageCornerRadius() const { return cornerRadius_; }
    double imageOpacity() const { return opacity_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    double cornerRadius_ = 0;
    double opacity_ = 1;
};

// A surface with rounded corners and a hairline border: the identity
// square beside the large icon.
class ContentSurfaceView : public OverlaySurfaceLayerView {
  public:
    explicit ContentSurfaceView(QWidget* parent = nullptr);

    void setCornerRadius(double radius);
    void setBorder(std::optional<Color> color, double width);
    double cornerRadius() const { return cornerRadius_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    double cornerRadius_ = 0;
    std::optional<Color> borderColor_;
    double borderWidth_ = 0;
};

// The lifted highlight with its soft shadow and, under increased contrast,
// its outline.
class ContentTargetLiftView : public OverlayTargetLiftView {
  public:
    explicit ContentTargetLiftView(QWidget* parent = nullptr);

    void setLift(std::optional<OverlayThemeTokens::LiftShadow> shadow,
                 std::optional<Color> borderColor, double borderWidth, double cornerRadius);
    const std::optional<OverlayThemeTokens::LiftShadow>& shadow() const { return shadow_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::optional<OverlayThemeTokens::LiftShadow> shadow_;
    std::optional<Color> borderColor_;
    double borderWidth_ = 0;
    double cornerRadius_ = 0;
};

// Holds the workspace badges and cuts them to the list. It never takes the
// pointer and is not an accessibility element.
class WorkspaceBadgeClipView : public QWidget {
  public:
    explicit WorkspaceBadgeClipView(QWidget* parent = nullptr);
};

// A finite rectangle, else the zero rectangle.
Rect finiteOrZero(const Rect& rect);

}  // namespace vorsett
