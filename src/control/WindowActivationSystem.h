#pragma once

#include "control/WindowActivationResult.h"
#include "inventory/WindowModel.h"
#include "platform/SystemIdentifiers.h"

namespace vorsett {

// What pressing a window's element or its menu item came to.
enum class PressOutcome {
    pressed,
    // No press was made, or the application refused it.
    notPressed,
    // The application did not answer in time: a busy one may carry the press out
    // after the wait, so nothing is known either way.
    unanswered,
};

// The platform operations one activation is made of. Every call runs on the
// activator's queue; none throws, and a failure shows only in the answer.
class WindowActivationSystem {
  public:
    virtual ~WindowActivationSystem() = default;

    // A running application exists for the process and has not terminated.
    virtual bool isApplicationRunning(ProcessIdentifier processIdentifier) = 0;
    virtual void unhideApplication(ProcessIdentifier processIdentifier) = 0;
    // Brings the window's application forward through this window alone: no other
    // window of the application is restored, raised or focused on the way.
    virtual void activateApplication(const WindowModel& window) = 0;
    // Brings the window forward and makes it key through the private window-server
    // calls; false when one of them is missing or fails.
    virtual bool makeWindowFrontAndKey(ProcessIdentifier processIdentifier,
                                       WindowNumber windowNumber) = 0;
    // Whether the window is the focused one now: `activated`; `failed` when its
    // application is frontmost but the focused window cannot be told apart from it and
    // it has no element of its own; else `unconfirmed`.
    virtual WindowActivationResult focusedWindowMatches(const WindowModel& window) = 0;
    // The window's element still stands for this window. An element whose application
    // does not answer in time is not known to be gone, and counts as valid.
    virtual bool accessibilityWindowIsValid(const WindowModel& window) = 0;
    virtual void unminimizeWindow(const WindowModel& window) = 0;
    // Presses the window's action element, or its item in the application's Window
    // menu.
    virtual PressOutcome pressWindowMenuItem(const WindowModel& window) = 0;
    // Makes the window its application's focused window and raises it.
    virtual void raiseAndFocusWindow(const WindowModel& window) = 0;
};

}  // namespace vorsett
