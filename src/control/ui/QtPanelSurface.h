#pragma once

#include <QPointer>
#include <memory>

#include "platform/Image.h"
#include "platform/RunningApplication.h"

#include "control/PanelSurface.h"

namespace vorsett {

class PanelLuminanceWashView;
class SwitcherContentView;
class SwitcherPanel;

// One overlay panel on the Qt host: a `SwitcherPanel` whose backdrop holds,
// from the bottom up, the luminance wash, the content view's two surfaces
// behind the list, and the `SwitcherContentView`. Each fills the backdrop and
// follows its size. The content view's callbacks are forwarded as they are.
class QtPanelSurface final : public PanelSurface {
  public:
    // A hidden panel of `contentSize` at the origin.
    explicit QtPanelSurface(Size contentSize);
    ~QtPanelSurface() override;

    QtPanelSurface(const QtPanelSurface&) = delete;
    QtPanelSurface& operator=(const QtPanelSurface&) = delete;

    // The controller measures the pointer in y-up screen coordinates with the
    // primary screen at the origin; the content view measures it in Qt's
    // global coordinates with y negated. Both conversions take the primary
    // screen's Qt geometry.
    static OverlayPointerActivation contentViewPointerActivation(
        const OverlayPointerActivation& activation, const Rect& primaryTopDown);
    // A rectangle of the content view (Qt's global coordinates) in the
    // controller's screen coordinates.
    static Rect screenRectFromContentView(const Rect& global, const Rect& primaryTopDown);

    SwitcherPanel& panel() const { return *panel_; }
    SwitcherContentView& view() const { return *view_; }
    PanelLuminanceWashView& wash() const { return *wash_; }

    // ---- The panel ----
    Rect frame() const override;
    void setFrame(const Rect& frame) override;
    std::optional<Screen> screen() const override;
    void orderFrontRegardless() override;
    void orderOut() override;
    bool isVisible() const override;
    void makeKeyWindow() override;
    bool isKeyWindow() const override;
    void makeContentViewFirstResponder() override;
    std::int64_t windowNumber() const override;
    void setAlpha(double alpha) override;
    double alpha() const override;
    void setIgnoresMouseEvents(bool ignores) override;
    void setAppearance(std::optional<AppSettings::OverlayAppearance> appearance) override;
    void displayIfNeeded() override;
    std::shared_ptr<PanelDisplayLink> makeDisplayLink(std::function<void()> onFrame) override;

    // ---- The backdrop ----
    void setWashTheme(OverlayTheme theme) override;
    void setWashEnvironment(
        const std::optional<OverlayAppearanceEnvironment>& environment) override;
    void redrawWash() override;

    // ---- The content view ----
    void apply(std::shared_ptr<const SwitcherContentViewModel> model, bool isPrimaryPanel) override;
    void reset() override;
    void setNeedsDisplay() override;
    void resetSearchField() override;
    void focusSearchField() override;
    void requestMenu() override;
    bool searchFieldIsEditing() const override;
    bool handleSearchKeyDown(const KeyEvent& event) override;
    std::optional<OverlayRailSnapshot> makeRailSnapshot() override;
    void setRootRailSnapshot(const std::optional<OverlayRailSnapshot>& snapshot) override;
    void setPointerActivation(const OverlayPointerActivation& activation) override;

    // ---- Callbacks ----
    void setHoverDidChange(std::function<void(std::optional<std::int64_t>)> callback) override;
    void setWindowDidClick(std::function<void(std::int64_t)> callback) override;
    void setRootTargetDidClick(std::function<void(std::int64_t)> callback) override;
    void setScrollDidMove(std::function<void(double)> callback) override;
    void setRowScrollToVisibleDidRequest(std::function<void(std::int64_t)> callback) override;
    void setMenuDidClick(std::function<void(Rect)> callback) override;
    void setSearchDidChange(std::function<void(std::string)> callback) override;
    void setSearchClearDidRequest(std::function<void()> callback) override;
    void setSearchDidRequest(std::function<void()> callback) override;
    void setSearchScopeRemovalDidRequest(std::function<void()> callback) override;
    void setCancelDidRequest(std::function<void()> callback) override;
    void setSearchConfirmDidRequest(std::function<void()> callback) override;
    void setRowsDidRequest(std::function<void()> callback) override;
    void setShowApplicationWindowsDidRequest(std::function<void()> callback) override;
    void setShowAllApplicationsDidRequest(std::function<void()> callback) override;
    void setOverlayDragDidBegin(std::function<void(OverlayDrag::Kind)> callback) override;
    void setOverlayDragDidChange(std::function<void(Size)> callback) override;
    void setOverlayDragDidEnd(std::function<void()> callback) override;
    void setOverlayDoubleClickDidRequest(std::function<void(OverlayDrag::Kind)> callback) override;

  private:
    std::unique_ptr<SwitcherPanel> panel_;
    PanelLuminanceWashView* wash_;
    SwitcherContentView* view_;
};

// Makes the overlay's windows on the Qt host.
class QtPanelSurfaceFactory final : public PanelSurfaceFactory {
  public:
    // Turns an application icon into its image for every content view made;
    // without it the views show no icons.
    using IconImageProvider = std::function<std::shared_ptr<const Image>(const IconHandle&)>;

    explicit QtPanelSurfaceFactory(IconImageProvider iconImages = {})
        : iconImages_(std::move(iconImages)) {}

    std::shared_ptr<PanelSurface> makePanelSurface(bool comfortable, Size contentSize) override;
    std::shared_ptr<OverlayMoveGuideWindow> makeMoveGuide() override;

  private:
    IconImageProvider iconImages_;
};

}  // namespace vorsett
