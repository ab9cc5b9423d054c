// Where the settings window opens and how tall it may be: over the window
// it was asked from, on the display the overlay would open on, or where the
// user left it, with room below its top for its tallest pane.

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

#include "windows/ui/SettingsWindowController.h"
#include "windows/ui/WindowKit.h"

namespace vorsett {

namespace {

// How far a window opened from another of the program's windows sits from
// its top-left corner, both ways.
constexpr int cascadeStep = 48;

}  // namespace

void SettingsWindowController::placeForOpening(const std::optional<QRect>& openedFrom) {
    // Placed before it is mapped, by its client's position: a move after
    // mapping races the window manager's own placement.
    const int allowance = windowFrameAllowance(*this);
    QRect area;
    if (openedFrom) {
        const QScreen* screen = QGuiApplication::screenAt(openedFrom->center());
        area = screen != nullptr ? screen->availableGeometry() : QRect();
    }
    if (!area.isValid()) {
        area = windowOpeningArea(*this, dependencies_.openingArea, dependencies_.visibleFrame);
    }
    if (!area.isValid()) {
        return;
    }
    // Room for the tallest pane below the top: changing panes then never
    // moves the window, it only grows and shrinks downwards.
    const int tallest = std::min(tallestPaneHeight(), area.height() - allowance);
    QRect frame(QPoint(0, 0), QSize(width(), tallest + allowance));
    if (openedFrom) {
        // Over another of the program's windows (the welcome, as wide as this
        // one): cascaded down and to the right, as desktops place a window
        // opened from another, so the one beneath shows its own edges instead
        // of passing its buttons off as this window's.
        frame.moveTopLeft(openedFrom->topLeft() + QPoint(cascadeStep, cascadeStep));
    } else if (property("vorsettPlaced").toBool() && area.contains(frameGeometry().center())) {
        // Where the user left it, on the display it opens on now.
        frame.moveTopLeft(frameGeometry().topLeft());
    } else {
        frame.moveCenter(area.center());
    }
    setProperty("vorsettPlaced", true);
    awaitsFrame_ = true;
    // The client sits inside the frame by the frame's own margins once the
    // window has been framed, by room for a title bar before.
    QPoint margins = geometry().topLeft() - frameGeometry().topLeft();
    if (margins.y() <= 0) {
        margins = QPoint(0, allowance);
    }
    setGeometry(QRect(positionWithin(frame, area) + margins, size()));
}

int SettingsWindowController::tallestPaneHeight() {
    // Each pane as it would show now; the window is not on screen, so
    // nothing is seen of the round. The applications pane, its list beside
    // the detail, reads the desktop to be built and is left out: taller than
    // the room below the top, it scrolls rather than moving the window.
    const SettingsPane shown = selectedPane_;
    int tallest = 0;
    for (SettingsPane pane :
         {SettingsPane::general, SettingsPane::keyboard, SettingsPane::appearance}) {
        selectPane(pane);
        tallest = std::max(tallest, height());
    }
    selectPane(shown);
    return tallest;
}

int SettingsWindowController::heightLimit(const QRect& limit) const {
    const int allowance = windowFrameAllowance(*this);
    const int whole = limit.height() - allowance;
    if (!isVisible()) {
        return whole;
    }
    // On screen the top edge stays: a pane taller than the room below it
    // scrolls, unless that room is too small to read a pane in (the user put
    // the window low), where the window moves up instead.
    const int below = limit.bottom() + 1 - frameGeometry().top() - allowance;
    return below >= whole / 2 ? std::min(whole, below) : whole;
}

}  // namespace vorsett
