#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "control/StatusMenu.h"
#include "modes/CommandLineMode.h"

namespace vorsett {

// Opens the program's own windows: the welcome window, the settings window
// and the insights window. The shell reaches them only through this port, so
// that it does not depend on how (or whether yet) they are drawn. Main queue.
class WindowOpening {
  public:
    virtual ~WindowOpening() = default;
    virtual void showWelcome() = 0;
    // The welcome shown on the program's own account (the shortcut cannot be
    // caught, accessibility was taken away), not because the user asked: it
    // leaves the keyboard with a program window the user is typing in.
    virtual void showWelcomeUnasked() = 0;
    virtual void showSettings() = 0;
    virtual void showInsights() = 0;
    // Ends a shortcut recording in progress in the settings window, if any.
    virtual void stopShortcutRecording() = 0;
};

// What the about panel shows besides the name and version: a link to the
// product's site.
struct AboutPanelContent {
    std::string name;
    std::string version;
    // Shown as the link's text; empty with no link.
    std::string linkText;
    std::string linkAddress;
};

// The toolkit side of the application: the commands reachable by key, the
// status item, the about panel, opening addresses and quitting. Main queue.
class ApplicationHost {
  public:
    virtual ~ApplicationHost() = default;
    // The application's commands (settings, close, quit and the editing
    // commands) with their key equivalents.
    virtual void installMainMenu(std::vector<MenuItemDescription> items) = 0;
    // Shows the status item with this menu; the caller shows it once.
    virtual void showStatusItem(std::vector<MenuItemDescription> menu) = 0;
    virtual void removeStatusItem() = 0;
    // Brings the program's windows forward, as a click on it would.
    virtual void activate() = 0;
    // Closes the program's window that has the keyboard focus, if one has.
    virtual void closeFrontWindow() = 0;
    // Hides every window of the program until one is opened again.
    virtual void hideWindows() = 0;
    virtual void showAbout(const AboutPanelContent& content) = 0;
    // Hands the address to the desktop (browser, mail program). False when
    // nothing could take it.
    virtual bool openAddress(const std::string& address) = 0;
    // A short message the user acknowledges.
    virtual void showMessage(const std::string& title, const std::string& message) = 0;
    // A warning the user acknowledges with its one button, titled `button`.
    virtual void showWarning(const std::string& title, const std::string& message,
                             const std::string& button) = 0;
    // A warning with two choices; answers whether the user took the first.
    // A host that cannot ask answers false.
    virtual bool askToConfirm(const std::string& /*title*/, const std::string& /*message*/,
                              const std::string& /*confirm*/, const std::string& /*cancel*/) {
        return false;
    }
    // Asks the application to quit; the termination steps run before it does.
    virtual void requestTermination() = 0;
};

// Runs one of the command-line modes in this process.
class ModeRunner {
  public:
    virtual ~ModeRunner() = default;
    // Starts the mode; `completion` runs once, on the main queue, when it ends.
    virtual void run(CommandLineModeKind mode, const std::vector<std::string>& arguments,
                     std::function<void()> completion) = 0;
};

// The tiny panel of the program's own that the window server reports as on
// screen unless something (a screen-time block) keeps the program's windows
// hidden. Main queue.
class ScreenTimeSentinel {
  public:
    virtual ~ScreenTimeSentinel() = default;
    // Creates the panel when needed and puts it on screen, at the main
    // screen's origin when there is a screen.
    virtual void orderIn() = 0;
    // Whether the panel exists and the window server reports it on screen.
    // True while there is no panel, so a missing panel never blocks.
    virtual bool isOnScreen() = 0;
};

}  // namespace vorsett
