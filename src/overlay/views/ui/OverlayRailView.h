#pragma once

#include <QAbstractButton>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "overlay/theme/OverlayThemeTokens.h"
#include "overlay/views/OverlayRailGeometry.h"
#include "overlay/views/OverlayRailSnapshot.h"
#include "overlay/views/OverlayRailState.h"
#include "platform/Geometry.h"
#include "platform/Image.h"
#include "platform/RunningApplication.h"
#include "switching/SwitchModel.h"

namespace vorsett {

class OverlayImageLayerView;
class OverlayOverflowLayerView;
class OverlayRoundedView;

// One icon of the rail. It draws only the mark of the current button (when
// the rail is not joined to the list); ghost, icon and badge are its child
// views, in that order. It takes no focus and shows no hover or pressed look.
class OverlayRailButton : public QAbstractButton {
  public:
    explicit OverlayRailButton(QWidget* parent = nullptr);

    // The index of the button's target.
    std::int64_t tag = 0;
    // Spoken after the name: says that this is the current scope.
    std::optional<std::string> accessibilityValue;
    // The icon's square in the button's coordinates, written by the rail.
    Rect iconFrame;
    // The badge shows a workspace icon rather than a profile symbol.
    bool workspaceBadge = false;
    std::shared_ptr<const Image> badgeImage;

    QWidget* ghostView() const;
    OverlayImageLayerView* iconView() const { return iconView_; }
    QWidget* badgeView() const;
    OverlayImageLayerView* badgeImageView() const { return badgeImageView_; }

    // The mark behind the icon of the current button.
    bool markIsVisible() const { return markVisible_; }
    const Color& markFill() const { return markFill_; }
    double markBorderWidth() const { return markBorderWidth_; }
    Rect markFrame() const { return markFrame_; }

    void setMark(bool visible, const Color& fill, const Color& border, double borderWidth);
    void setGhost(const std::optional<Color>& color);
    void setBadgeLayer(const Color& fill, const Color& border);
    // Places ghost, icon, mark and badge around `iconFrame`.
    void layoutButton();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    OverlayRoundedView* ghostView_;
    OverlayImageLayerView* iconView_;
    OverlayRoundedView* badgeView_;
    OverlayImageLayerView* badgeImageView_;
    bool markVisible_ = false;
    Color markFill_;
    Color markBorder_;
    double markBorderWidth_ = 0;
    Rect markFrame_;
};

// The column of root-target icons at the panel's left edge while the list
// shows one application's windows or one window's tabs. Each icon stands
// where its row's icon stood in the root list; clicking one reports its
// index. The rail scrolls on its own (wheel and trackpad), without scroll
// bars or overscroll, with cues at edges that have more beyond them.
//
// The list view owns it, sets its frame, shows or hides it and feeds it on
// every layout pass and every new view model; equal inputs cost a
// comparison and nothing else.
class OverlayRailView : public QWidget {
  public:
    using QWidget::update;
    using TargetPresentation = OverlayRailTargetPresentation;

    explicit OverlayRailView(QWidget* parent = nullptr);
    ~OverlayRailView() override;

    // Called with the index of a clicked button.
    std::function<void(std::int64_t)> didSelectTarget;
    // Turns an icon into its image; without it the buttons show no icons.
    std::function<std::shared_ptr<const Image>(const IconHandle&)> iconImages;

    // Shows `targets` (the root targets), with the scope's button current.
    // Does nothing at all while the rail is hidden.
    void update(const std::vector<SwitchTarget>& targets,
                const std::optional<std::string>& currentBundleIdentifier,
                const OverlayThemeTokens& tokens, bool increaseContrast,
                const std::optional<SwitchTargetIdentity>& currentTargetIdentity,
                const std::optional<OverlayRailSnapshot>& snapshot,
                const RailKeysByIdentity& rootKeys, bool isDark, bool joinsList);
    // Empties the rail after its panel was ordered out.
    void reset();
    // Reports the button with tag `tag` as selected, when it is one.
    void selectTarget(std::int64_t tag);

    // Places everything and applies a pending scroll. Runs by itself after a
    // change (and on resize); callers that need the result at once call it.
    void layout();
    // Runs the pending layout now, if any.
    void layoutIfNeeded();
    bool needsLayout() const { return needsLayout_; }

    // ---- State, for the list view and tests -----------------------------------------
    const OverlayRailState& state() const { return state_; }
    const std::vector<OverlayRailButton*>& buttons() const { return buttons_; }
    QWidget* documentView() const { return documentView_; }
    OverlayOverflowLayerView* topCue() const { return topCue_; }
    OverlayOverflowLayerView* bottomCue() const { return bottomCue_; }
    // The top of the visible part of the document.
    double scrollOffset() const { return scrollOffset_; }
    // Scrolls so that the document's `offset` is at the top, within the
    // content.
    void scrollTo(double offset);
    // The visible part of the document, in document coordinates.
    Rect visibleDocumentRect() const;
    // The tab joining the current button to the list, in the rail's
    // coordinates; none when hidden.
    const std::optional<Rect>& tabFrame() const { return tabFrame_; }
    // The divider's colour; none when it is hidden or has none.
    std::optional<Color> dividerColor() const;
    // Buttons that are not hidden, as assistive technologies see them.
    std::vector<OverlayRailButton*> accessibilityChildren() const;

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    void configureButton(std::size_t index, const SwitchTarget& target);
    void setNeedsLayout();
    void updateOverflowCues();
    void updateTabLayer();
    std::vector<rail::CueButton> cueButtons() const;
    double documentHeight() const;

    OverlayRailState state_;
    QWidget* scrollView_;
    QWidget* documentView_;
    OverlayOverflowLayerView* topCue_;
    OverlayOverflowLayerView* bottomCue_;
    std::vector<OverlayRailButton*> buttons_;
    // The buttons' frames in document coordinates, as the last layout placed
    // them (widgets round their geometry to whole points).
    std::vector<Rect> buttonFrames_;
    double scrollOffset_ = 0;
    bool needsLayout_ = false;
    bool layoutPosted_ = false;
    Size lastScrollViewSize_;
    std::optional<Rect> tabFrame_;
};

}  // namespace vorsett
