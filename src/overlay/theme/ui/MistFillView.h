#pragma once

#include <QWidget>
#include <optional>

#include "platform/Color.h"

namespace vorsett {

// A plain colour fill, optionally of a fixed width and height, with square
// corners unless given a corner radius.
class MistFillView : public QWidget {
  public:
    explicit MistFillView(std::optional<double> width = std::nullopt,
                          std::optional<double> height = std::nullopt, QWidget* parent = nullptr);

    const Color& color() const { return color_; }
    void setColor(const Color& color);

    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Color color_ = Color::clear();
    double cornerRadius_ = 0;
};

}  // namespace vorsett
