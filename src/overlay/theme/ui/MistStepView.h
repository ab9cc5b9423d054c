#pragma once

#include <QLabel>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "overlay/theme/MistControlStyle.h"
#include "overlay/theme/OverlayThemeTokens.h"

namespace vorsett {

class MistBadge;
class MistFillView;

// One setup step of the welcome window: a tinted symbol tile, a title with an
// optional badge, a wrapping description, an optional accessory at the right
// of the first line, an optional detail view and an optional action row.
class MistStepView : public QWidget {
  public:
    // The actions are shown only with an action status text.
    MistStepView(std::string symbolName, const QString& title, const QString& description,
                 MistBadge* badge, QWidget* accessory, MistBadgeStyle symbolStyle, QWidget* detail,
                 QLabel* actionStatus, const std::vector<QWidget*>& actions,
                 QWidget* parent = nullptr);

    QLabel* titleLabel() const { return titleLabel_; }
    QLabel* descriptionLabel() const { return descriptionLabel_; }
    MistFillView* symbolTile() const { return symbolTile_; }
    QLabel* symbolView() const { return symbolView_; }
    MistBadge* badge() const { return badge_; }
    QLabel* actionStatus() const { return actionStatus_; }

    bool isLifted = false;
    std::optional<OverlayThemeTokens> tokens;

    // Applies `tokens` and `isLifted`; nothing without tokens.
    void updateAppearance();

    // The row of actions, or nothing when the step has none.
    QWidget* actionRow() const;

    const MistStepAppearance& appearance() const { return appearance_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QLabel* titleLabel_;
    QLabel* descriptionLabel_;
    std::string symbolName_;
    MistBadgeStyle symbolStyle_;
    MistFillView* symbolTile_;
    QLabel* symbolView_;
    MistBadge* badge_;
    QLabel* actionStatus_;
    MistStepAppearance appearance_;
};

}  // namespace vorsett
