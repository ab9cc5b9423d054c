#pragma once

#include <QWidget>
#include <optional>

#include "platform/Color.h"
#include "platform/Geometry.h"

namespace vorsett {

// A plain rounded fill with an optional border: the chrome's hairline, scope
// token, permission dot, header ghost and badge. It never takes the pointer.
class OverlayRoundedView : public QWidget {
  public:
    explicit OverlayRoundedView(QWidget* parent = nullptr);

    void setLayer(std::optional<Color> fill, double cornerRadius, double borderWidth = 0,
                  Color borderColor = Color::black(0));
    void setCornerRadius(double radius);
    // Only this part (in the view's coordinates) is drawn; none draws all.
    void setMask(std::optional<Rect> mask);

    const std::optional<Color>& fill() const { return fill_; }
    double cornerRadius() const { return cornerRadius_; }
    double borderWidth() const { return borderWidth_; }
    const Color& borderColor() const { return borderColor_; }
    const std::optional<Rect>& mask() const { return mask_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::optional<Color> fill_;
    double cornerRadius_ = 0;
    double borderWidth_ = 0;
    Color borderColor_ = Color::black(0);
    std::optional<Rect> mask_;
};

}  // namespace vorsett
