#include "control/ui/QtPanelSurface.h"

#include <QGuiApplication>
#include <QScreen>

#include "control/ui/PanelMaterialView.h"
#include "control/ui/QtKeyEvents.h"
#include "control/ui/QtPanelDisplayLink.h"
#include "control/ui/SwitcherPanel.h"
#include "overlay/theme/ui/OverlayMoveGuide.h"
#include "overlay/theme/ui/PanelLuminanceWashView.h"
#include "overlay/views/ui/OverlayChromeView.h"
#include "overlay/views/ui/SwitcherContentPointerEvents.h"
#include "overlay/views/ui/SwitcherContentView.h"
#include "platform/Confinement.h"
#include "platform/Strings.h"
#include "platform/qt/QtConversions.h"
#include "platform/qt/QtScreens.h"

namespace vorsett {

namespace {

std::optional<AppearanceName> forcedAppearance(
    std::optional<AppSettings::OverlayAppearance> appearance) {
    if (!appearance) {
        return std::nullopt;
    }
    switch (*appearance) {
        case AppSettings::OverlayAppearance::system:
            return std::nullopt;
        case AppSettings::OverlayAppearance::light:
            return AppearanceName::aqua;
        case AppSettings::OverlayAppearance::dark:
            return AppearanceName::darkAqua;
    }
    return std::nullopt;
}

// The Qt screen a screen value describes, found by its name.
QScreen* qtScreenOf(const Screen& screen) {
    for (QScreen* candidate : QGuiApplication::screens()) {
        if (candidate->name().toStdString() == screen.name) {
            return candidate;
        }
    }
    return QGuiApplication::primaryScreen();
}

class QtMoveGuideWindow final : public OverlayMoveGuideWindow {
  public:
    void show(const Screen& screen, const Rect& panelFrame, bool centered) override {
        VORSETT_ASSERT_MAIN_QUEUE();
        guide_.show(qtScreenOf(screen), panelFrame, centered);
    }
    void orderOut() override {
        VORSETT_ASSERT_MAIN_QUEUE();
        guide_.hide();
    }

  private:
    OverlayMoveGuide guide_{PanelSurface::windowLevel};
};

}  // namespace

QtPanelSurface::QtPanelSurface(Size contentSize)
    : panel_(std::make_unique<SwitcherPanel>(
          contentSize, SwitcherPanel::StyleMask{SwitcherPanel::StyleMask::nonactivatingPanel})) {
    panel_->setLevel(PanelSurface::windowLevel);
    panel_->setWindowTitle(QString::fromStdString(localizedString("switcher_window_title")));
    PanelMaterialView* material = panel_->materialView();
    // From the bottom up: the wash, the content view's surfaces behind the
    // list (it stacks them under itself in its parent), the content view.
    wash_ = new PanelLuminanceWashView();
    material->addFillingSubview(wash_);
    view_ = new SwitcherContentView(material);
    material->addFillingSubview(view_);
    material->updateMaskImage();
}

QtPanelSurface::~QtPanelSurface() = default;

// ---- The panel ----------------------------------------------------------------------

Rect QtPanelSurface::frame() const {
    VORSETT_ASSERT_MAIN_QUEUE();
    return panel_->frame();
}

void QtPanelSurface::setFrame(const Rect& frame) {
    VORSETT_ASSERT_MAIN_QUEUE();
    panel_->setFrame(frame, true);
}

std::optional<Screen> QtPanelSurface::screen() const {
    VORSETT_ASSERT_MAIN_QUEUE();
    QScreen* screen = panel_->screenHoldingMost();
    QScreen* primary = QGuiApplication::primaryScreen();
    if (screen == nullptr || primary == nullptr) {
        return std::nullopt;
    }
    return QtScreens::screenOf(*screen, primary->geometry());
}

void QtPanelSurface::orderFrontRegardless() {
    VORSETT_ASSERT_MAIN_QUEUE();
    panel_->orderFrontRegardless();
}

void QtPanelSurface::orderOut() {
    VORSETT_ASSERT_MAIN_QUEUE();
    panel_->orderOut();
}

bool QtPanelSurface::isVisible() const {
    VORSETT_ASSERT_MAIN_QUEUE();
    return panel_->isOrderedIn();
}

namespace {

// On X11 the key window is the window with the input focus: a panel made key
// takes the focus from the user's window, which sees itself deactivated
// (its menus close, its cursor goes hollow) and gets the focus back only by
// the window manager's guess once the overlay hides. While a switch is held
// the event tap's keyboard grab brings every key to the program anyway, so
// there the panel takes the focus only when typed text must reach it
// through the window system: when its search field is focused.
bool focusOnlyForTextInput() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

}  // namespace

void QtPanelSurface::makeKeyWindow() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (focusOnlyForTextInput()) {
        return;
    }
    panel_->makeKeyWindow();
}

bool QtPanelSurface::isKeyWindow() const {
    VORSETT_ASSERT_MAIN_QUEUE();
    return panel_->isKeyWindow();
}

void QtPanelSurface::makeContentViewFirstResponder() {
    VORSETT_ASSERT_MAIN_QUEUE();
    view_->setFocus(Qt::OtherFocusReason);
}

std::int64_t QtPanelSurface::windowNumber() const {
    VORSETT_ASSERT_MAIN_QUEUE();
    return static_cast<std::int64_t>(panel_->winId());
}

void QtPanelSurface::setAlpha(double alpha) {
    VORSETT_ASSERT_MAIN_QUEUE();
    panel_->setAlphaValue(alpha);
}

double QtPanelSurface::alpha() const {
    VORSETT_ASSERT_MAIN_QUEUE();
    return panel_->alphaValue();
}

void QtPanelSurface::setIgnoresMouseEvents(bool ignores) {
    VORSETT_ASSERT_MAIN_QUEUE();
    panel_->setIgnoresMouseEvents(ignores);
}

void QtPanelSurface::setAppearance(std::optional<AppSettings::OverlayAppearance> appearance) {
    VORSETT_ASSERT_MAIN_QUEUE();
    panel_->setAppearance(forcedAppearance(appearance));
}

void QtPanelSurface::displayIfNeeded() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (panel_->isVisible()) {
        panel_->repaint();
    }
}

std::shared_ptr<PanelDisplayLink> QtPanelSurface::makeDisplayLink(std::function<void()> onFrame) {
    VORSETT_ASSERT_MAIN_QUEUE();
    return QtPanelDisplayLink::make(*panel_, std::move(onFrame));
}

// ---- The backdrop -------------------------------------------------------------------

void QtPanelSurface::setWashTheme(OverlayTheme theme) {
    VORSETT_ASSERT_MAIN_QUEUE();
    wash_->setTheme(theme);
}

void QtPanelSurface::setWashEnvironment(
    const std::optional<OverlayAppearanceEnvironment>& environment) {
    VORSETT_ASSERT_MAIN_QUEUE();
    wash_->setEnvironment(environment);
}

void QtPanelSurface::redrawWash() {
    VORSETT_ASSERT_MAIN_QUEUE();
    wash_->update();
}

// ---- The content view ---------------------------------------------------------------

void QtPanelSurface::apply(std::shared_ptr<const SwitcherContentViewModel> model,
                           bool isPrimaryPanel) {
    VORSETT_ASSERT_MAIN_QUEUE();
    view_->apply(std::move(model), isPrimaryPanel);
}

void QtPanelSurface::reset() {
    VORSETT_ASSERT_MAIN_QUEUE();
    view_->reset();
}

void QtPanelSurface::setNeedsDisplay() {
    VORSETT_ASSERT_MAIN_QUEUE();
    view_->update();
}

void QtPanelSurface::resetSearchField() {
    VORSETT_ASSERT_MAIN_QUEUE();
    view_->resetSearchField();
}

void QtPanelSurface::requestMenu() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (OverlayChromeView* chrome = view_->chromeView()) {
        chrome->requestMenu();
    }
}

void QtPanelSurface::focusSearchField() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (focusOnlyForTextInput()) {
        panel_->makeKeyWindow();
    }
    if (OverlayChromeView* chrome = view_->chromeView()) {
        chrome->focusSearchField();
    }
}

bool QtPanelSurface::searchFieldIsEditing() const {
    VORSETT_ASSERT_MAIN_QUEUE();
    OverlayChromeView* chrome = view_->chromeView();
    return chrome != nullptr && chrome->searchField() != nullptr &&
           panel_->focusWidget() == static_cast<QWidget*>(chrome->searchField());
}

bool QtPanelSurface::handleSearchKeyDown(const KeyEvent& event) {
    VORSETT_ASSERT_MAIN_QUEUE();
    OverlayChromeView* chrome = view_->chromeView();
    std::unique_ptr<QKeyEvent> qtEvent = toQKeyEvent(event);
    if (chrome == nullptr || qtEvent == nullptr) {
        return false;
    }
    return chrome->handleSearchKeyDown(qtEvent.get());
}

std::optional<OverlayRailSnapshot> QtPanelSurface::makeRailSnapshot() {
    VORSETT_ASSERT_MAIN_QUEUE();
    return view_->makeRailSnapshot();
}

void QtPanelSurface::setRootRailSnapshot(const std::optional<OverlayRailSnapshot>& snapshot) {
    VORSETT_ASSERT_MAIN_QUEUE();
    view_->setRootRailSnapshot(snapshot);
}

OverlayPointerActivation QtPanelSurface::contentViewPointerActivation(
    const OverlayPointerActivation& activation, const Rect& primaryTopDown) {
    OverlayPointerActivation converted = activation;
    if (activation.origin) {
        converted.origin = SwitcherContentPointerEvents::screenLocation(
            toQt(topDownFromYUp(*activation.origin, primaryTopDown)));
    }
    return converted;
}

Rect QtPanelSurface::screenRectFromContentView(const Rect& global, const Rect& primaryTopDown) {
    return yUpFromTopDown(global, primaryTopDown);
}

void QtPanelSurface::setPointerActivation(const OverlayPointerActivation& activation) {
    VORSETT_ASSERT_MAIN_QUEUE();
    view_->setPointerActivation(
        contentViewPointerActivation(activation, QtScreens::primaryTopDown()));
}

// ---- Callbacks ----------------------------------------------------------------------

void QtPanelSurface::setHoverDidChange(std::function<void(std::optional<std::int64_t>)> callback) {
    view_->hoverDidChange = std::move(callback);
}
void QtPanelSurface::setWindowDidClick(std::function<void(std::int64_t)> callback) {
    view_->windowDidClick = std::move(callback);
}
void QtPanelSurface::setRootTargetDidClick(std::function<void(std::int64_t)> callback) {
    view_->rootTargetDidClick = std::move(callback);
}
void QtPanelSurface::setScrollDidMove(std::function<void(double)> callback) {
    view_->scrollDidMove = std::move(callback);
}
void QtPanelSurface::setRowScrollToVisibleDidRequest(std::function<void(std::int64_t)> callback) {
    view_->rowScrollToVisibleDidRequest = std::move(callback);
}
void QtPanelSurface::setMenuDidClick(std::function<void(Rect)> callback) {
    if (!callback) {
        view_->menuDidClick = nullptr;
        return;
    }
    // The menu pops up below the button: in y-up coordinates that is the
    // button's minimum y, so the rectangle must arrive converted.
    view_->menuDidClick = [callback = std::move(callback)](const Rect& global) {
        callback(screenRectFromContentView(global, QtScreens::primaryTopDown()));
    };
}
void QtPanelSurface::setSearchDidChange(std::function<void(std::string)> callback) {
    view_->searchDidChange = std::move(callback);
}
void QtPanelSurface::setSearchClearDidRequest(std::function<void()> callback) {
    view_->searchClearDidRequest = std::move(callback);
}
void QtPanelSurface::setSearchDidRequest(std::function<void()> callback) {
    view_->searchDidRequest = std::move(callback);
}
void QtPanelSurface::setSearchScopeRemovalDidRequest(std::function<void()> callback) {
    view_->searchScopeRemovalDidRequest = std::move(callback);
}
void QtPanelSurface::setCancelDidRequest(std::function<void()> callback) {
    view_->cancelDidRequest = std::move(callback);
}
void QtPanelSurface::setSearchConfirmDidRequest(std::function<void()> callback) {
    view_->searchConfirmDidRequest = std::move(callback);
}
void QtPanelSurface::setRowsDidRequest(std::function<void()> callback) {
    view_->rowsDidRequest = std::move(callback);
}
void QtPanelSurface::setShowApplicationWindowsDidRequest(std::function<void()> callback) {
    view_->showApplicationWindowsDidRequest = std::move(callback);
}
void QtPanelSurface::setShowAllApplicationsDidRequest(std::function<void()> callback) {
    view_->showAllApplicationsDidRequest = std::move(callback);
}
void QtPanelSurface::setOverlayDragDidBegin(std::function<void(OverlayDrag::Kind)> callback) {
    view_->overlayDragDidBegin = std::move(callback);
}
void QtPanelSurface::setOverlayDragDidChange(std::function<void(Size)> callback) {
    view_->overlayDragDidChange = std::move(callback);
}
void QtPanelSurface::setOverlayDragDidEnd(std::function<void()> callback) {
    view_->overlayDragDidEnd = std::move(callback);
}
void QtPanelSurface::setOverlayDoubleClickDidRequest(
    std::function<void(OverlayDrag::Kind)> callback) {
    view_->overlayDoubleClickDidRequest = std::move(callback);
}

// ---- Factory --------------------------------------------------------------------------

std::shared_ptr<PanelSurface> QtPanelSurfaceFactory::makePanelSurface(bool comfortable,
                                                                      Size contentSize) {
    VORSETT_ASSERT_MAIN_QUEUE();
    // The density reaches the content view with each model it shows.
    (void)comfortable;
    auto surface = std::make_shared<QtPanelSurface>(contentSize);
    if (iconImages_) {
        surface->view().setIconImages(iconImages_);
    }
    return surface;
}

std::shared_ptr<OverlayMoveGuideWindow> QtPanelSurfaceFactory::makeMoveGuide() {
    VORSETT_ASSERT_MAIN_QUEUE();
    return std::make_shared<QtMoveGuideWindow>();
}

}  // namespace vorsett
