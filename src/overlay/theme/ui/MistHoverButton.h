#pragma once

#include <QAbstractButton>
#include <QFont>
#include <QImage>
#include <QString>
#include <optional>
#include <vector>

#include "overlay/theme/OverlayThemeTokens.h"
#include "platform/Color.h"

namespace vorsett {

// The base of the mist buttons: a borderless button that follows the pointer
// (inside, pressed) and draws a rounded fill, a border and a title made of
// coloured runs, and a focus ring while it has the keyboard focus. Subclasses decide the colours in
// `updateAppearance()`; until tokens are set they keep whatever they had.
class MistHoverButton : public QAbstractButton {
  public:
    // One piece of the title: text in a font and colour, or an image.
    struct Run {
        QString text;
        QFont font;
        Color color;
        QImage image;  // drawn instead of text when not null
        // The image's bottom relative to the text baseline, upward.
        double imageBaselineOffset = 0;
    };

    explicit MistHoverButton(QWidget* parent = nullptr);

    const std::optional<OverlayThemeTokens>& tokens() const { return tokens_; }
    // Sets the tokens and updates the appearance.
    void setTokens(const OverlayThemeTokens& tokens);

    bool pointerIsInside() const { return pointerIsInside_; }
    bool isPressed() const { return isPressed_; }

    // Rebuilds fill, border and title from the state; nothing without tokens.
    virtual void updateAppearance() {}

    // What the button draws, for its owner and its tests.
    const std::optional<Color>& layerBackground() const { return background_; }
    double layerBorderWidth() const { return borderWidth_; }
    const Color& layerBorderColor() const { return borderColor_; }
    double cornerRadius() const { return cornerRadius_; }
    const std::vector<Run>& titleRuns() const { return title_; }
    double alphaValue() const { return alpha_; }
    // The width of the title, in points.
    double titleWidth() const;

  protected:
    void setLayer(std::optional<Color> background, double borderWidth, Color borderColor);
    void setCornerRadius(double radius) { cornerRadius_ = radius; }
    void setTitleRuns(std::vector<Run> runs);
    void setAlphaValue(double alpha) { alpha_ = alpha; }
    // The title is centred and moved right by `shift`, or, left-aligned,
    // starts `shift` from the left edge.
    void setTitlePlacement(bool leftAligned, double shift) {
        titleLeftAligned_ = leftAligned;
        titleShift_ = shift;
    }

    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    std::optional<OverlayThemeTokens> tokens_;
    bool pointerIsInside_ = false;
    bool isPressed_ = false;
    std::optional<Color> background_;
    double borderWidth_ = 0;
    Color borderColor_;
    double cornerRadius_ = 7;
    std::vector<Run> title_;
    double alpha_ = 1;
    bool titleLeftAligned_ = false;
    double titleShift_ = 0;
};

}  // namespace vorsett
