#pragma once

#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "overlay/theme/OverlayHeaderLayout.h"
#include "overlay/theme/OverlayLayout.h"
#include "overlay/theme/OverlayThemeTokens.h"
#include "overlay/theme/ui/OverlayImageLayerView.h"
#include "overlay/views/OverlayChromePresentation.h"
#include "overlay/views/SwitcherContentViewModel.h"
#include "overlay/views/ui/OverlayChromeControls.h"
#include "overlay/views/ui/OverlayRoundedView.h"

namespace vorsett {

// The overlay's chrome: the search bar across the top of the panel and the
// header under it that names the highlighted target. It shows only what it
// is given in `update` and reports what the user does through its callbacks;
// it never reads the session or the settings.
class OverlayChromeView : public QWidget {
  public:
    explicit OverlayChromeView(QWidget* parent = nullptr);

    // ---- Callbacks ---------------------------------------------------------------
    std::function<void()> searchDidRequest;
    std::function<void(const std::string&)> searchDidChange;
    std::function<void()> searchClearDidRequest;
    std::function<void()> scopeBackDidRequest;
    std::function<void()> cancelDidRequest;
    // The menu button's rectangle in screen coordinates.
    std::function<void(const Rect&)> menuDidRequest;
    std::function<void()> openDidRequest;
    std::function<void()> rowsDidRequest;
    // Return typed into the search field, after every key typed before it.
    std::function<void()> confirmDidRequest;
    // The list view, which shares accessibility focus with the search field
    // while searching.
    QPointer<QWidget> searchAccessibilitySharedFocusElement;
    // Turns an icon into its image; without it the header shows no icon.
    std::function<std::shared_ptr<const Image>(const IconHandle&)> iconImages;

    // ---- Commands -------------------------------------------------------------------
    void update(const SwitcherContentViewModel& model,
                const std::optional<TargetHeaderPresentation>& header, const OverlayLayout& layout,
                std::optional<Color> ghostColor);
    // The same, keeping the content view's model instead of a copy of it.
    void update(std::shared_ptr<const SwitcherContentViewModel> model,
                const std::optional<TargetHeaderPresentation>& header, const OverlayLayout& layout,
                std::optional<Color> ghostColor);
    // Back to the empty state after the panel was ordered out; tokens, layout,
    // the bar's texts and the callbacks stay.
    void refreshHeaderAndSearchState();
    // Empties the search field and its shared focus elements and hides the
    // focus ring; nothing else changes.
    void clearSearchField();
    // Moves keyboard focus into the search field (not under Secure Input).
    void focusSearchField();
    // A key event captured outside the normal path while searching: menu
    // shortcuts of the window first when it carries the command modifier,
    // else the field. True when the chrome took it.
    bool handleSearchKeyDown(QKeyEvent* event);
    // When a search begins: the shared element becomes the field's only one.
    void shareSearchAccessibilityFocus();
    const std::vector<QPointer<QWidget>>& searchSharedFocusElements() const {
        return searchSharedFocusElements_;
    }

    // ---- Actions ----------------------------------------------------------------------
    void goBack();
    void requestSearch();
    void requestClearSearch();
    void requestCancel();
    void requestOpen();
    void requestRows();
    void requestMenu();
    // The requests that carry no argument, each to its callback.
    enum class Request { scopeBack, search, cancel, open, rows, confirm };
    // Calls the request's callback when it is set.
    void forwardRequest(Request request);

    // ---- Pointer and accessibility ---------------------------------------------------
    // Frames of the visible controls, then the search surface's, in the
    // chrome's coordinates.
    std::vector<Rect> interactiveControlFrames() const;
    // The view that takes a click at `point` (in the parent's coordinates),
    // or nothing so that it reaches the list beneath.
    QWidget* hitTest(Point point) const;
    std::vector<QWidget*> barAccessibilityElements() const;
    std::vector<QWidget*> headerAccessibilityElements() const;

    // ---- State, for the list view and tests -------------------------------------------
    const std::shared_ptr<const SwitcherContentViewModel>& model() const { return model_; }
    const std::optional<OverlayHeaderLayout>& headerLayout() const { return headerLayout_; }
    const std::optional<OverlayThemeTokens>& tokens() const { return tokens_; }
    const std::optional<Qt::KeyboardModifiers>& bufferedSearchEventModifierFlags() const {
        return bufferedModifiers_;
    }
    bool searchFocusRingVisible() const { return !searchFocusRing_->isHidden(); }
    QString accessibilityLabel() const { return accessibleName(); }

    // The parts, as the list view and tests reach them.
    OverlayChromeButton* backButton() const { return backButton_; }
    OverlayChromeButton* searchButton() const { return searchButton_; }
    OverlayChromeButton* menuButton() const { return menuButton_; }
    OverlayChromeButton* escapeButton() const { return escapeButton_; }
    OverlayChromeButton* clearSearchButton() const { return clearSearchButton_; }
    OverlayChromeButton* openButton() const { return openButton_; }
    OverlayChromeButton* rowsButton() const { return rowsButton_; }
    OverlaySearchField* searchField() const { return searchField_; }
    OverlaySearchSurface* searchSurface() const { return searchSurface_; }
    QLabel* scopeTitle() const { return scopeTitle_; }
    QLabel* scopeCounts() const { return scopeCounts_; }
    QLabel* secureInputTitle() const { return secureInputTitle_; }
    QLabel* secureInputMessage() const { return secureInputMessage_; }
    QLabel* targetTitle() const { return targetTitle_; }
    QLabel* targetSubtitle() const { return targetSubtitle_; }
    OverlayImageLayerView* scopeSymbol() const { return scopeSymbol_; }
    OverlayImageLayerView* searchSymbol() const { return searchSymbol_; }
    OverlayImageLayerView* targetIcon() const { return targetIcon_; }
    OverlayRoundedView* permissionDot() const { return permissionDot_; }
    OverlayRoundedView* targetGhost() const { return targetGhost_; }
    OverlayRoundedView* targetBadge() const { return targetBadge_; }
    OverlayRoundedView* scopeTokenSurface() const { return scopeTokenSurface_; }
    OverlayImageLayerView* targetBadgeSymbol() const { return targetBadgeSymbol_; }
    // Faded for a window that is minimized, hidden or held back.
    double targetIconOpacity() const { return iconOpacity_; }
    const std::vector<OverlayHeaderChip*>& chips() const { return chips_; }
    OverlayHeaderChip* foldedChip() const { return foldedChip_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    // The buttons' shadows, which reach outside the buttons.
    void paintEvent(QPaintEvent* event) override;

  private:
    // A button's shadow as painted: the button's frame and corner radius.
    struct ButtonShadow {
        QRect frame;
        double cornerRadius = 0;
        chrome_button::Shadow shadow;
        // The area the shadow can reach.
        QRect bounds() const;
        friend bool operator==(const ButtonShadow&, const ButtonShadow&) = default;
    };
    std::vector<ButtonShadow> buttonShadows() const;
    // Repaints where shadows appeared, moved, changed or went away.
    void updateButtonShadows();

    void applyBar(const ChromeBarPresentation& bar);
    void applyHeader(const std::optional<TargetHeaderPresentation>& header, bool increaseContrast,
                     std::optional<Color> ghostColor);
    void layoutChrome();
    void layoutHeader(const Rect& headerFrame);
    void updateSearchFocusRing();
    bool handleFieldCommand(OverlaySearchField::Command command, Qt::KeyboardModifiers modifiers);
    bool increaseContrast() const;
    void clearHeaderSpeech();

    std::shared_ptr<const SwitcherContentViewModel> model_;
    std::optional<TargetHeaderPresentation> header_;
    std::optional<OverlayLayout> overlayLayout_;
    std::optional<OverlayThemeTokens> tokens_;
    std::optional<OverlayHeaderLayout> headerLayout_;
    std::optional<Qt::KeyboardModifiers> bufferedModifiers_;
    std::vector<QPointer<QWidget>> searchSharedFocusElements_;
    // The subtitle text the header was given, so the spoken header can add it
    // when the subtitle has no room.
    // The header's texts whole; their labels show them cut to their room.
    std::string titleText_;
    std::string subtitleText_;
    bool secureNoticeShown_ = false;
    double iconOpacity_ = 1;

    OverlaySearchSurface* searchSurface_;
    OverlayRoundedView* scopeTokenSurface_;
    OverlayRoundedView* permissionDot_;
    OverlayRoundedView* targetGhost_;
    OverlayImageLayerView* targetIcon_;
    OverlayRoundedView* targetBadge_;
    OverlayImageLayerView* targetBadgeSymbol_;
    OverlayImageLayerView* scopeSymbol_;
    OverlayImageLayerView* searchSymbol_;
    OverlayImageLayerView* secureInputSymbol_;
    OverlayFocusRing* searchFocusRing_;
    OverlayRoundedView* barHairline_;
    OverlayHeaderChip* foldedChip_;
    QLabel* scopeTitle_;
    // The whole scope title; the label shows it cut short with an ellipsis
    // when the bar leaves it less room than it needs.
    QString scopeTitleText_;
    QLabel* scopeCounts_;
    QLabel* targetTitle_;
    QLabel* targetSubtitle_;
    QLabel* secureInputTitle_;
    QLabel* secureInputMessage_;
    OverlayChromeButton* backButton_;
    OverlayChromeButton* searchButton_;
    OverlayChromeButton* menuButton_;
    OverlayChromeButton* escapeButton_;
    OverlayChromeButton* clearSearchButton_;
    OverlayChromeButton* openButton_;
    OverlayChromeButton* rowsButton_;
    OverlaySearchField* searchField_;
    std::vector<OverlayHeaderChip*> chips_;
    std::vector<ButtonShadow> paintedShadows_;
};

}  // namespace vorsett
