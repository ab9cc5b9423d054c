#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "control/PendingSessionAction.h"
#include "platform/KeyEvent.h"
#include "settings/KeyboardShortcut.h"
#include "switching/SwitchModel.h"

namespace vorsett {

// What the shortcut interceptor asks of the overlay panel controller, and the
// callbacks through which the controller reports back. The controller
// implements it; tests use a recording fake.
//
// Everything here is called on the main queue only, and never while the
// interceptor holds its state lock.
class SwitcherPanelCommands {
  public:
    virtual ~SwitcherPanelCommands() = default;

    // ---- Opening ------------------------------------------------------------

    // Places the overlay panels invisibly on their displays and starts the
    // snapshot preparation unless it is running or ready. When it finishes,
    // the preparation runs the callbacks added with `addPreparationCallback`
    // in order, or, when none wait, leaves `preparationIsReady` true for the
    // next command.
    virtual void prepare() = 0;
    virtual bool preparationIsReady() const = 0;
    // A quick switch uses a finished preparation up by clearing this.
    virtual void setPreparationIsReady(bool ready) = 0;
    virtual void addPreparationCallback(std::function<void()> callback) = 0;

    // Opens the overlay, started in `direction`, as soon as the preparation
    // is ready.
    virtual void requestOverlayOpen(SwitchDirection direction) = 0;
    // Builds the session without showing the overlay and switches to the next
    // target in `direction` (the quick tap).
    virtual void activateQuickly(SwitchDirection direction) = 0;
    // Keeps a command for the session that does not exist yet (dropped, with a
    // log line, when no preparation runs).
    virtual void enqueueSessionAction(const PendingSessionAction& action) = 0;

    // ---- Session commands -----------------------------------------------------

    // Each is queued as a `PendingSessionAction` when no session exists yet.
    virtual void move(SwitchDirection direction) = 0;
    virtual void selectApplication(const std::string& bundleIdentifier) = 0;
    virtual void beginSearch() = 0;
    // Switches to the selection (or the hovered row) and ends the session.
    virtual void commitSelection() = 0;
    // Closes the overlay without switching; safe without a session. It does
    // not call `sessionDidEnd`.
    virtual void endSession() = 0;
    virtual void startOutsideClickMonitoring() = 0;
    virtual void cycleRows() = 0;
    virtual void showAllApplications() = 0;
    virtual void showApplicationWindows() = 0;
    virtual void toggleApplicationWindows() = 0;
    virtual void filterToFrontmostApplication() = 0;
    // Whether the open search has a selected target Return could switch to.
    virtual bool hasSelectedTarget() const = 0;
    virtual void updateSecureInput(bool enabled, const KeyboardShortcut& openingShortcut) = 0;
    // Types one key-down into the search field; false when that failed.
    virtual bool handleSearchFieldKeyDown(const KeyEvent& event) = 0;

    // ---- The open session -----------------------------------------------------

    virtual bool hasSession() const = 0;
    virtual std::size_t sessionTargetCount() const = 0;
    virtual int sessionSelectedIndex() const = 0;
    // Selects the target at `index` by keyboard: the row under the pointer and
    // the application-key memory are cleared first.
    virtual void selectSessionTarget(int index) = 0;
    // Forgets the row under the pointer, so the keyboard selection wins.
    virtual void clearSessionHoveredIndex() = 0;
    virtual void setModifierReleaseCanCommit(bool canCommit) = 0;
    virtual void setOutsideClickMonitoringHoldsSessionOpen(bool holds) = 0;
    // True while the user drags the overlay.
    virtual bool isDraggingOverlay() const = 0;

    // ---- Panels and menu ------------------------------------------------------

    virtual bool primaryPanelIsVisible() const = 0;
    virtual bool primaryPanelIsKeyWindow() const = 0;
    // Whether the search field of the primary panel is its first responder
    // (and Secure Input is off and a session is searching).
    virtual bool hasActiveSearchFieldEditor() const = 0;
    // Whether the application menu is open over the overlay.
    virtual bool applicationMenuIsOpen() const = 0;
    // Opens the overlay's menu under its button, as a click does; nothing
    // without an overlay on screen or while the menu is open.
    virtual void openApplicationMenu() = 0;
    // Closes the application menu when it is open.
    virtual void cancelApplicationMenuTracking() = 0;

    // ---- The overlay's own shortcuts, as shown and used by the open overlay ----

    virtual void setOverlaySearchShortcut(const KeyboardShortcut& shortcut) = 0;
    virtual void setOverlayRowsShortcut(const std::optional<KeyboardShortcut>& shortcut) = 0;
    virtual void setOverlayGroupToggleShortcut(const std::optional<KeyboardShortcut>& shortcut) = 0;

    // ---- Callbacks ------------------------------------------------------------
    // Installed by the interceptor; the controller calls each when set:
    // `shortcutSessionIsActive` before presenting, `sessionDidPresent` after
    // presenting, `sessionDidEnd` when it ends its session on its own (after a
    // commit, for one), `searchDidBegin` when search begins from the panel,
    // `rowsDidCycle` after cycling the rows, `searchFieldDidFocus` when the
    // search field becomes first responder, `searchDidConfirm` when Return is
    // typed into the search field (after every key typed into it before).

    virtual void setSessionDidPresent(std::function<void()> callback) = 0;
    virtual void setShortcutSessionIsActive(std::function<bool()> callback) = 0;
    virtual void setSessionDidEnd(std::function<void()> callback) = 0;
    virtual void setSearchDidBegin(std::function<void()> callback) = 0;
    virtual void setRowsDidCycle(std::function<void()> callback) = 0;
    virtual void setSearchFieldDidFocus(std::function<void()> callback) = 0;
    virtual void setSearchDidConfirm(std::function<void()> callback) = 0;
    // Told with true before the overlay's menu opens and with false once it
    // has closed: while it is open the menu takes the keyboard.
    virtual void setApplicationMenuDidChange(std::function<void(bool isOpen)> callback) = 0;
    virtual std::function<void()> sessionDidEnd() const = 0;
    // Opens the settings window (given to the controller at construction).
    virtual std::function<void()> settingsRequested() const = 0;
    // Quits the program (given to the controller at construction; may be
    // empty).
    virtual std::function<void()> quitRequested() const = 0;
};

}  // namespace vorsett
