#pragma once

#include <QLabel>
#include <QWidget>
#include <optional>

#include "overlay/theme/MistControlStyle.h"
#include "overlay/theme/OverlayThemeTokens.h"

namespace vorsett {

// A small status badge: a tinted pill with a label, or for `allowed` a check
// mark and the label on a clear background. Owners set the label's text and
// the style, then call `updateAppearance()`.
class MistBadge : public QWidget {
  public:
    using Style = MistBadgeStyle;

    explicit MistBadge(QWidget* parent = nullptr);

    QLabel* label() const { return label_; }
    QLabel* checkmark() const { return checkmark_; }

    Style style = Style::optional;

    const std::optional<OverlayThemeTokens>& tokens() const { return tokens_; }
    // Sets the tokens and updates the appearance.
    void setTokens(const OverlayThemeTokens& tokens);

    void updateAppearance();

    double labelLeading() const { return labelLeading_; }
    const Color& background() const { return background_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void layoutContents();

    QLabel* label_;
    QLabel* checkmark_;
    std::optional<OverlayThemeTokens> tokens_;
    double labelLeading_ = 7;
    Color background_ = Color::clear();
};

}  // namespace vorsett
