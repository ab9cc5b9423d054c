#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "control/ui/QtPanelSurface.h"
#include "platform/Color.h"
#include "platform/RunningApplication.h"
#include "platform/UserDefaults.h"
#include "shell/ShellPorts.h"

namespace vorsett {

// What the resident program needs of the desktop it runs on. Made after the
// Qt application and the runtime, with the desktop's ports installed for its
// lifetime, and gone before them. Main queue.
class ResidentDesktop {
  public:
    virtual ~ResidentDesktop() = default;
    // Where the settings live.
    virtual std::shared_ptr<UserDefaults> defaults() = 0;
    virtual std::shared_ptr<ScreenTimeSentinel> sentinel() = 0;
    virtual bool secureInputEnabled() = 0;
    virtual std::vector<std::string> applicationRoots() = 0;
    virtual QtPanelSurfaceFactory::IconImageProvider iconImages() { return {}; }
    // The icon an installed application's desktop entry names, by the
    // entry's path, as a handle `iconImages` draws; none where the desktop
    // has no icon theme. Any thread.
    virtual std::function<std::optional<IconHandle>(const std::string& entry)>
    applicationIconLoader() {
        return {};
    }
    // Calls `changed` on the main queue each time the installed
    // applications changed while the program runs (once the desktop's own
    // ports know them); only where the desktop watches its application
    // folders.
    virtual void watchInstalledApplications(std::function<void()> /*changed*/) {}
    // Why windows' tabs cannot be read on this desktop (for the settings and
    // the self-test to show); nothing when they can.
    virtual std::optional<std::string> tabsUnavailableReason() const { return std::nullopt; }
    // Whether the window manager the desktop needs to list and switch windows
    // runs.
    virtual bool windowManagerRuns() { return true; }
    // Turns the desktop's accessibility on, or puts it back as it was, so
    // that applications which wait for it publish their tabs; only where
    // the desktop can.
    virtual bool canAskApplicationsForTabs() const { return false; }
    virtual void askApplicationsForTabs(bool) {}
    // Runs once the launch sequence has finished.
    virtual void didFinishLaunching(const std::shared_ptr<ApplicationHost>&) {}
    // Tells whether a switch begun at the keyboard is still under way, for a
    // desktop whose typing waits for it.
    virtual void watchSwitches(std::function<bool()>) {}
    // Whether the connection to the display server broke (the session
    // ended); any thread.
    virtual bool displayConnectionBroke() { return false; }
    // The colour the desktop's panel draws its text and status icons in,
    // when it says.
    virtual std::optional<Color> panelTextColor() { return std::nullopt; }
};

}  // namespace vorsett
