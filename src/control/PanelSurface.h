#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "overlay/theme/OverlayAppearanceEnvironment.h"
#include "overlay/theme/OverlayDrag.h"
#include "overlay/theme/OverlayPointerActivation.h"
#include "overlay/views/OverlayRailSnapshot.h"
#include "overlay/views/SwitcherContentViewModel.h"
#include "platform/Geometry.h"
#include "platform/KeyEvent.h"
#include "platform/Screens.h"
#include "settings/AppSettings.h"
#include "settings/OverlayTheme.h"

namespace vorsett {

// A running per-frame callback of one panel's screen: it fires after each
// frame the screen presents until it is invalidated.
class PanelDisplayLink {
  public:
    virtual ~PanelDisplayLink() = default;
    // Stops the callbacks; later frames call nothing. Safe to call twice.
    virtual void invalidate() = 0;
};

// One overlay panel and the content view inside it, as the panel controller
// drives them. The controller holds no toolkit types: the Qt host implements
// this with a frameless tool window, and tests with a recording fake.
//
// Frames are in the y-up global screen coordinates of `Screens`. Main queue
// only.
class PanelSurface {
  public:
    // The window level of the overlay panels (above ordinary windows, as a
    // pop-up menu).
    static constexpr int windowLevel = 101;

    virtual ~PanelSurface() = default;

    // ---- The panel ------------------------------------------------------------

    virtual Rect frame() const = 0;
    // Sets the frame and redraws at once.
    virtual void setFrame(const Rect& frame) = 0;
    // The screen holding most of the panel; none when it lies on no screen.
    virtual std::optional<Screen> screen() const = 0;

    // Shows the panel above other windows without activating the program.
    virtual void orderFrontRegardless() = 0;
    virtual void orderOut() = 0;
    virtual bool isVisible() const = 0;
    // Makes the panel the key window (it receives keyboard input) and its
    // content view the first responder.
    virtual void makeKeyWindow() = 0;
    virtual bool isKeyWindow() const = 0;
    // Gives the content view the keyboard focus, away from the search field.
    virtual void makeContentViewFirstResponder() = 0;
    // The window number the event monitors report for clicks in this panel.
    virtual std::int64_t windowNumber() const = 0;

    virtual void setAlpha(double alpha) = 0;
    virtual double alpha() const = 0;
    virtual void setIgnoresMouseEvents(bool ignores) = 0;
    // A forced appearance, or none to follow the system.
    virtual void setAppearance(std::optional<AppSettings::OverlayAppearance> appearance) = 0;
    // Draws pending changes now rather than at the next turn of the event loop.
    virtual void displayIfNeeded() = 0;

    // A display link of the panel's screen calling `onFrame` after each
    // presented frame; none when the panel is on no screen.
    virtual std::shared_ptr<PanelDisplayLink> makeDisplayLink(std::function<void()> onFrame) = 0;

    // ---- The backdrop (the luminance wash over the material) --------------------

    // Redraws only when the value changes.
    virtual void setWashTheme(OverlayTheme theme) = 0;
    virtual void setWashEnvironment(
        const std::optional<OverlayAppearanceEnvironment>& environment) = 0;
    // Redraws the wash although nothing of it changed (the system appearance
    // did).
    virtual void redrawWash() = 0;

    // ---- The content view -------------------------------------------------------

    // The model is shared, never copied: with a thousand windows a copy of
    // it is a thousand records and several maps for each render.
    virtual void apply(std::shared_ptr<const SwitcherContentViewModel> model,
                       bool isPrimaryPanel) = 0;
    // Forgets the model and everything drawn from it.
    virtual void reset() = 0;
    virtual void setNeedsDisplay() = 0;
    virtual void resetSearchField() = 0;
    // Focuses the search field of the chrome (its accessibility element shares
    // focus with it).
    virtual void focusSearchField() = 0;
    // Whether the search field's editor is the panel's first responder.
    virtual bool searchFieldIsEditing() const = 0;
    // Types one key-down into the search field; false when it was not handled.
    virtual bool handleSearchKeyDown(const KeyEvent& event) = 0;

    // The geometry of the list as shown now, for the rail of a scope.
    virtual std::optional<OverlayRailSnapshot> makeRailSnapshot() = 0;
    virtual void setRootRailSnapshot(const std::optional<OverlayRailSnapshot>& snapshot) = 0;
    virtual void setPointerActivation(const OverlayPointerActivation& activation) = 0;

    // ---- The content view's callbacks (main queue) --------------------------------

    virtual void setHoverDidChange(std::function<void(std::optional<std::int64_t>)> callback) = 0;
    virtual void setWindowDidClick(std::function<void(std::int64_t)> callback) = 0;
    virtual void setRootTargetDidClick(std::function<void(std::int64_t)> callback) = 0;
    virtual void setScrollDidMove(std::function<void(double)> callback) = 0;
    virtual void setRowScrollToVisibleDidRequest(std::function<void(std::int64_t)> callback) = 0;
    // The menu button's frame in screen coordinates.
    virtual void setMenuDidClick(std::function<void(Rect)> callback) = 0;
    // Asks for the menu as a click on the menu button does: the menu
    // callback is told the button's rectangle. Nothing while the button is
    // not shown.
    virtual void requestMenu() = 0;
    virtual void setSearchDidChange(std::function<void(std::string)> callback) = 0;
    virtual void setSearchClearDidRequest(std::function<void()> callback) = 0;
    virtual void setSearchDidRequest(std::function<void()> callback) = 0;
    virtual void setSearchScopeRemovalDidRequest(std::function<void()> callback) = 0;
    virtual void setCancelDidRequest(std::function<void()> callback) = 0;
    // Return typed into the search field, in the order of the keys typed into it.
    virtual void setSearchConfirmDidRequest(std::function<void()> callback) = 0;
    virtual void setRowsDidRequest(std::function<void()> callback) = 0;
    virtual void setShowApplicationWindowsDidRequest(std::function<void()> callback) = 0;
    virtual void setShowAllApplicationsDidRequest(std::function<void()> callback) = 0;
    virtual void setOverlayDragDidBegin(std::function<void(OverlayDrag::Kind)> callback) = 0;
    // The pointer's translation since the drag began, y upward.
    virtual void setOverlayDragDidChange(std::function<void(Size)> callback) = 0;
    virtual void setOverlayDragDidEnd(std::function<void()> callback) = 0;
    virtual void setOverlayDoubleClickDidRequest(
        std::function<void(OverlayDrag::Kind)> callback) = 0;
};

// The guide drawn around a panel while the user moves the overlay.
class OverlayMoveGuideWindow {
  public:
    virtual ~OverlayMoveGuideWindow() = default;
    // Shows the guide on `screen` around `panelFrame`; stronger lines when
    // the panel is centred.
    virtual void show(const Screen& screen, const Rect& panelFrame, bool centered) = 0;
    virtual void orderOut() = 0;
};

// The application menu popped up from the overlay's menu button.
class OverlayMenu {
  public:
    virtual ~OverlayMenu() = default;
    // Shows the menu with its top left at `location` (screen coordinates) and
    // returns when it closes, with the action of the item chosen (empty when
    // the menu was dismissed). The action is not run here: the caller closes
    // the overlay first, so that what the item opens is not covered by it.
    virtual std::function<void()> popUp(Point location) = 0;
    // Closes the menu while it is shown.
    virtual void cancelTracking() = 0;
};

// Makes the windows of the overlay. Main queue only.
class PanelSurfaceFactory {
  public:
    virtual ~PanelSurfaceFactory() = default;
    // A new hidden panel of `contentSize` at the origin, with its backdrop and
    // content view, for the density.
    virtual std::shared_ptr<PanelSurface> makePanelSurface(bool comfortable, Size contentSize) = 0;
    virtual std::shared_ptr<OverlayMoveGuideWindow> makeMoveGuide() = 0;
};

// Pointer and focus events outside the controller's own views: the monitors of
// a held-open overlay and of the follow-the-pointer display mode. Handlers run
// on the main queue. Main queue only.
class OverlayEventMonitors {
  public:
    using Token = std::uint64_t;

    virtual ~OverlayEventMonitors() = default;

    // A mouse-down of any button in another application.
    virtual Token addGlobalMouseDownMonitor(std::function<void()> handler) = 0;
    // A mouse-down of any button in this application, with the window number
    // of the window it lands in (0 for none). The event goes on either way.
    virtual Token addLocalMouseDownMonitor(std::function<void(std::int64_t)> handler) = 0;
    // Pointer moved or dragged in another application / in this application.
    virtual Token addGlobalPointerMoveMonitor(std::function<void()> handler) = 0;
    virtual Token addLocalPointerMoveMonitor(std::function<void()> handler) = 0;
    // Any window of this application resigns key status.
    virtual Token addResignKeyObserver(std::function<void()> handler) = 0;
    // A window of this application becomes key. Where the window system
    // grants the focus later than it is asked for, this is when it arrives.
    virtual Token addBecomeKeyObserver(std::function<void()> handler) = 0;
    virtual void remove(Token token) = 0;

    // The window number of this application's key window; 0 without one.
    virtual std::int64_t keyWindowNumber() const = 0;
    // The pointer's position in screen coordinates; none when unknown.
    virtual std::optional<Point> pointerLocation() const = 0;
};

}  // namespace vorsett
