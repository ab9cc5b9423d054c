#pragma once

#include <QAbstractButton>
#include <optional>

#include "overlay/theme/OverlayThemeTokens.h"

namespace vorsett {

// A toggle switch drawn with the tokens: an accent track with the knob at the
// right when on, dimmed while disabled, with a ring around the track while it
// has the keyboard focus. Its title is not drawn; it is the accessible name.
class MistSwitch : public QAbstractButton {
  public:
    explicit MistSwitch(const QString& title, QWidget* parent = nullptr);

    const std::optional<OverlayThemeTokens>& tokens() const { return tokens_; }
    // Sets the tokens and redraws.
    void setTokens(const OverlayThemeTokens& tokens);

    // The room kept around the track for the focus ring.
    static constexpr int focusMargin = 4;
    QSize sizeHint() const override { return QSize(32 + 2 * focusMargin, 18 + 2 * focusMargin); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::optional<OverlayThemeTokens> tokens_;
};

}  // namespace vorsett
