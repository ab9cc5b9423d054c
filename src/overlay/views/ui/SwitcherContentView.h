#pragma once

#include <QPainter>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "overlay/theme/OverlayAppearanceEnvironment.h"
#include "overlay/theme/OverlayDrag.h"
#include "overlay/theme/OverlayPointerActivation.h"
#include "overlay/theme/OverlayThemeTokens.h"
#include "overlay/views/ContentTexts.h"
#include "overlay/views/IconRasterCaches.h"
#include "overlay/views/ListLayerLayout.h"
#include "overlay/views/ListRowPresentations.h"
#include "overlay/views/OverlayRailSnapshot.h"
#include "overlay/views/SwitcherContentInputCallbacks.h"
#include "overlay/views/SwitcherContentViewModel.h"
#include "overlay/views/ui/SwitcherContentViewHost.h"
#include "platform/Color.h"
#include "platform/Geometry.h"
#include "platform/Image.h"
#include "platform/RunningApplication.h"

namespace vorsett {

class SystemAppearanceFollower;

class OverlayChromeView;
class OverlayRailView;
class OverlaySurfaceLayerView;
class OverlayTargetLiftView;
class OverlayPreviewStackLayerView;
class OverlayImageLayerView;
class OverlayOverflowLayerView;
class WorkspaceBadgeClipView;
class SwitcherContentPointerEvents;
class SwitcherContentAccessibility;
struct SwitcherContentViewTestApi;

// The one content view of every overlay panel: the list of switch targets
// with its sections, rows and preview column, the chrome above it and the
// rail beside it. It shows only the model it was last given through
// `apply`, never changes the session itself and reports what the user does
// through its callbacks, each of which may be left empty.
class SwitcherContentView : public QWidget,
                            public SwitcherContentInputCallbacks,
                            private SwitcherContentViewHost {
  public:
    using ViewModel = SwitcherContentViewModel;
    // Turns an application icon into its image; without it no icon shows.
    using IconImageProvider = std::function<std::shared_ptr<const Image>(const IconHandle&)>;

    explicit SwitcherContentView(QWidget* parent = nullptr);
    ~SwitcherContentView() override;

    // ---- Callbacks (set by the panel controller) ---------------------------------
    // Pointer and assistive intents come from `SwitcherContentInputCallbacks`:
    // hoverDidChange, windowDidClick, scrollDidMove,
    // rowScrollToVisibleDidRequest, overlayDragDidBegin, overlayDragDidChange,
    // overlayDragDidEnd and overlayDoubleClickDidRequest. The chrome's and the
    // rail's intents follow.

    // A rail button, by its index among the root targets.
    std::function<void(std::int64_t)> rootTargetDidClick;
    // The chrome's menu button, with its frame in screen coordinates.
    std::function<void(const Rect&)> menuDidClick;
    std::function<void(const std::string&)> searchDidChange;
    std::function<void()> searchClearDidRequest;
    std::function<void()> searchDidRequest;
    // The back button while searching: leave the search scope.
    std::function<void()> searchScopeRemovalDidRequest;
    std::function<void()> cancelDidRequest;
    // Return typed into the search field.
    std::function<void()> searchConfirmDidRequest;
    std::function<void()> rowsDidRequest;
    std::function<void()> showApplicationWindowsDidRequest;
    // The back button while not searching (or without a model).
    std::function<void()> showAllApplicationsDidRequest;

    // ---- Commands --------------------------------------------------------------------
    // Shows `model`. Only the primary panel's view speaks announcements, so
    // an overlay on several displays announces each change once.
    void apply(const ViewModel& model, bool isPrimaryPanel);
    // The same, keeping the shared model itself.
    void apply(std::shared_ptr<const ViewModel> model, bool isPrimaryPanel);
    // Back to the empty state after the panel was ordered out. The image
    // caches, the callbacks and the rendering environment are kept.
    void reset();
    // Clears the search field and gives the list keyboard focus.
    void resetSearchField();
    // Application icons for the rows, the preview fallback, the header and
    // the rail.
    void setIconImages(IconImageProvider provider);
    // The root list's geometry the rail keeps while a scope is open; written
    // by the panel controller, cleared by `reset`.
    void setRootRailSnapshot(std::optional<OverlayRailSnapshot> snapshot);
    const std::optional<OverlayRailSnapshot>& rootRailSnapshot() const { return rootRailSnapshot_; }
    // The snapshot of the list as it shows now (the stored one while the
    // rail is already shown).
    std::optional<OverlayRailSnapshot> makeRailSnapshot();

    // ---- State ---------------------------------------------------------------------------
    const std::shared_ptr<const ViewModel>& viewModel() const { return viewModel_; }
    // Whether the list takes keyboard focus: not while a search field edits,
    // unless Secure Input keeps the field from taking keys.
    bool acceptsFirstResponder() const;
    const OverlayAppearanceEnvironment& renderingEnvironment() const {
        return renderingEnvironment_;
    }
    // The tokens of the last apply; the mist tokens of the rendering
    // environment before the first.
    OverlayThemeTokens currentTokens() const;
    double renderedShortcutColumnWidth() const { return renderedShortcutColumnWidth_; }
    // The rows of the last apply, cut to the list, in index order.
    const std::vector<VisibleRow>& visibleRows() const { return rows_.visibleRows(); }
    const Rect& listRect() const { return rows_.listRect(); }
    const std::vector<StatusToolTip>& statusToolTips() const { return rows_.statusToolTips(); }
    const ListRowPresentations& rowPresentations() const { return rows_; }
    // The index of the visible row at `point` (view coordinates), if any.
    std::optional<std::int64_t> rowIndex(Point point) const;
    // The gate that keeps a motionless pointer from taking the hover.
    const OverlayPointerActivation& pointerActivation() const;
    // Replaces that gate; its origin is in the coordinates the gate reports
    // (`SwitcherContentPointerEvents::screenLocation`).
    void setPointerActivation(const OverlayPointerActivation& activation);
    // Pointer input and the accessibility tree of the list.
    SwitcherContentPointerEvents& pointerEvents() const { return *pointerEvents_; }
    SwitcherContentAccessibility& accessibility() const { return *accessibility_; }
    // The list's spoken value: the highlighted target or the empty list's title.
    const std::string& listAccessibilityValue() const { return listAccessibilityValue_; }
    // While searching the list is spoken as a group of results, else as a list.
    bool listIsAccessibilityGroup() const { return viewModel_ && viewModel_->isSearching; }

    // ---- Icons ------------------------------------------------------------------------
    std::shared_ptr<const Image> iconImage(const IconHandle& icon) const;
    // The average colour of an icon, cached by image.
    Color ghostColor(const Image& icon);
    // That colour as a ghost card shows it in the current environment.
    Color ghostColor(const Image& icon, bool emphasized);
    // The icon rendered once for the large preview-column icon at `frame`.
    std::shared_ptr<const Image> largeIconImage(const std::shared_ptr<const Image>& icon,
                                                const Rect& frame);

    // ---- Parts --------------------------------------------------------------------------
    OverlayChromeView* chromeView() const { return chromeView_; }
    // Made with the view; never replaced.
    OverlayRailView* railView() const { return railView_; }
    // The two surfaces behind the list. They are made as children of the
    // parent given at construction, stacked under this view (of this view
    // itself without one); the panel controller may move them into another
    // view behind this one. Their frames are set in their parent's
    // coordinates.
    OverlaySurfaceLayerView* scopeListSurfaceView() const { return scopeListSurfaceView_; }
    OverlayTargetLiftView* targetLiftView() const { return targetLiftView_; }
    OverlayPreviewStackLayerView* previewStackLayerView() const { return previewStackLayerView_; }
    OverlayImageLayerView* previewLayerView() const { return previewLayerView_; }
    OverlayImageLayerView* previewStatusGlyphView() const { return previewStatusGlyphView_; }
    OverlayImageLayerView* largeIconLayerView() const { return largeIconLayerView_; }
    OverlaySurfaceLayerView* fallbackIdentitySurfaceView() const {
        return fallbackIdentitySurfaceView_;
    }
    OverlayImageLayerView* fallbackIdentityImageView() const { return fallbackIdentityImageView_; }
    OverlayOverflowLayerView* topOverflowLayerView() const { return topOverflowLayerView_; }
    OverlayOverflowLayerView* bottomOverflowLayerView() const { return bottomOverflowLayerView_; }
    QWidget* workspaceBadgeClipView() const;
    // The badge views shown now, by window.
    std::vector<std::pair<WindowIdentity, OverlayImageLayerView*>> workspaceBadgeViews() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

  private:
    friend struct SwitcherContentViewTestApi;

    // What pointer input and the accessibility tree read of the view.
    QWidget* hostWidget() const override;
    const SwitcherContentViewModel* hostViewModel() const override;
    Rect hostListRect() const override;
    const std::vector<VisibleRow>& hostVisibleRows() const override;
    const std::vector<StatusToolTip>& hostStatusToolTips() const override;
    OverlayChromeView* hostChromeView() const override;
    QWidget* hostRailView() const override;
    const SwitcherContentInputCallbacks& hostCallbacks() const override;

    struct WorkspaceBadgeEntry {
        std::shared_ptr<const Image> image;
        OverlayImageLayerView* view = nullptr;
    };

    void installSubviews();
    void connectChrome();
    // The layout override: chrome, rail, then the layout pass.
    void layoutAll();
    void updateChromeAndRail();
    void layoutContent();
    void refreshRenderingEnvironment(const ViewModel& model);
    // The effective appearance changed: environment, tokens and everything
    // drawn from them follow it.
    void appearanceDidChange();
    std::optional<Color> headerGhostColor(const ViewModel& model);
    void updateWorkspaceBadges(const Rect& listFrame, const ViewModel& model,
                               const std::vector<VisibleRow>& visibleRows);
    void updateLayerViews(const ViewModel& model, const VisibleListItems& items);
    void invalidateDisplay(const ViewModel* previous, const ViewModel& next, bool scrollUnchanged);
    void updateListAccessibility(const ViewModel& model);
    // After an apply: the tree is stale, and a changed value is told.
    void accessibilityDidApply(bool valueChanged);
    void accessibilitySelectionDidChange();
    void resetAccessibility();
    // `rect` in the coordinates of the surface's parent.
    Rect toSuperview(const Rect& rect, const QWidget& surface) const;
    void installRail();
    void updateRail(const ViewModel& model, const OverlayLayout& layout);
    void resetRail();
    void setRailIconImages(const IconImageProvider& provider);
    // The list, its sections and the preview sheet, under the layer views.
    void drawContent(QPainter& painter, const QRegion& dirty);

    // Shared with the chrome view, which shows the same model.
    std::shared_ptr<const ViewModel> viewModel_;
    OverlayChromeView* chromeView_ = nullptr;
    OverlayRailView* railView_ = nullptr;
    OverlaySurfaceLayerView* scopeListSurfaceView_ = nullptr;
    OverlayTargetLiftView* targetLiftView_ = nullptr;
    OverlayPreviewStackLayerView* previewStackLayerView_ = nullptr;
    OverlayImageLayerView* previewLayerView_ = nullptr;
    OverlayImageLayerView* previewStatusGlyphView_ = nullptr;
    OverlayImageLayerView* largeIconLayerView_ = nullptr;
    OverlaySurfaceLayerView* fallbackIdentitySurfaceView_ = nullptr;
    OverlayImageLayerView* fallbackIdentityImageView_ = nullptr;
    OverlayOverflowLayerView* topOverflowLayerView_ = nullptr;
    OverlayOverflowLayerView* bottomOverflowLayerView_ = nullptr;
    WorkspaceBadgeClipView* workspaceBadgeClipView_ = nullptr;
    std::unordered_map<WindowIdentity, WorkspaceBadgeEntry> workspaceBadges_;
    ListRowPresentations rows_;
    std::unique_ptr<SwitcherContentPointerEvents> pointerEvents_;
    std::unique_ptr<SwitcherContentAccessibility> accessibility_;
    std::optional<OverlayThemeTokens> cachedThemeTokens_;
    OverlayAppearanceEnvironment renderingEnvironment_;
    double renderedShortcutColumnWidth_ = 0;
    std::optional<OverlayRailSnapshot> rootRailSnapshot_;
    GhostColorCache ghostColors_;
    LargeIconRasterCache largeIcons_;
    // Row icons rendered at their pixel size for the drawing pass.
    LargeIconRasterCache rowIcons_{8'388'608, 128};
    IconImageProvider iconImages_;
    // The shadow under the preview image, drawn by this view because a child
    // cannot paint outside its own bounds.
    std::optional<Rect> previewShadowFrame_;
    std::string listAccessibilityValue_;
    // What the layout pass last gave each surface view, so a pass that
    // changes nothing makes them repaint nothing.
    struct LastLayerInputs {
        std::optional<std::pair<Rect, std::optional<Color>>> scopeSurface;
        std::optional<std::pair<Rect, std::optional<Color>>> identitySquare;
        std::optional<std::pair<Rect, TargetLiftPresentation>> lift;
        std::optional<std::tuple<std::optional<Rect>, Color, Color, bool>> stack;
        std::optional<std::tuple<Rect, Rect, Color, double, Color, bool>> cues;
    };
    LastLayerInputs lastLayers_;
    // Hears the system appearance's changes, which reach no palette.
    std::unique_ptr<SystemAppearanceFollower> appearanceFollower_;
};

}  // namespace vorsett
