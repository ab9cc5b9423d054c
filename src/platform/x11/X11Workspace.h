#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/DesktopApplicationIndex.h"
#include "platform/MainQueueNotificationCenter.h"
#include "platform/ThemedIcons.h"
#include "platform/Workspace.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11EventHub.h"
#include "platform/x11/X11WindowIcons.h"

namespace vorsett {

// The workspace of an X11 desktop. A running application is a process that
// owns at least one managed client window; it is named and identified by the
// installed desktop entry its windows belong to, or else by its WM_CLASS.
// The frontmost application owns "_NET_ACTIVE_WINDOW".
//
// The running applications are one map kept current by the event hub's map of
// client windows: an application is described once, when its process shows
// its first window (again only when that window goes or changes its class or
// icon), so every question below is a lookup that asks the X server nothing.
// The changes become the workspace notifications (activation, launch,
// termination, active desktop).
//
// An application's icon is its window's "_NET_WM_ICON"; with themed icons,
// an application whose window has none gets, from the icon theme, the icon
// its desktop entry names, else the icon named as its window class (in lower
// case), else the theme's generic application icon.
class X11Workspace final : public Workspace {
  public:
    X11Workspace(std::shared_ptr<X11Connection> connection, std::function<Runtime&()> runtime,
                 DesktopApplicationIndex applications, std::shared_ptr<X11EventHub> events,
                 std::shared_ptr<ThemedIcons> themedIcons = nullptr);
    ~X11Workspace() override;

    std::vector<RunningApplication> runningApplications() override;
    std::optional<RunningApplication> frontmostApplication() override;
    std::optional<RunningApplication> runningApplication(
        ProcessIdentifier processIdentifier) override;

    NotificationCenter& workspaceNotificationCenter() override { return workspaceCenter_; }
    NotificationCenter& defaultNotificationCenter() override { return defaultCenter_; }
    NotificationCenter& distributedNotificationCenter() override { return distributedCenter_; }

    // Hands the URL to the desktop's default handler for its scheme; a
    // failure carries GIO's error code and message.
    WorkspaceOpenResult openURL(const std::string& url) override;
    // Starts the desktop entry at `location` as the desktop does (its Exec
    // line through GIO, with startup notification, so the window manager
    // gives the new window the focus); a failure carries GIO's code and
    // message, or says that the entry cannot be started.
    WorkspaceOpenResult openApplication(const std::string& location) override;
    // The server time of the user's latest key press, which a launch asked
    // for by that key carries; without it launches carry none.
    void setUserTimeSource(std::function<xcb_timestamp_t()> userTime);

    // The image of an application's icon handle; nothing once the window
    // it came from changed its icon or closed. Themed icons stay.
    std::shared_ptr<const Image> iconImage(const IconHandle& icon) const;

    // The icon size asked of windows, in pixels: the largest the overlay
    // draws an application icon at on a double-density display.
    static constexpr int applicationIconPixels = 128;
    // The theme's icon of an application that has no icon of its own.
    static constexpr const char* genericApplicationIconName = "application-x-executable";

    // The installed applications as they are now (entries added or removed
    // while the program runs): every running application is described
    // again by them. Any thread.
    void setInstalledApplications(DesktopApplicationIndex applications);

    // Posts the distributed notice that the screen was locked or unlocked.
    // Any thread.
    void postScreenLockChange(bool locked);

    // X11 hides no applications: a running one has nothing to show again.
    bool unhideApplication(ProcessIdentifier processIdentifier) override;
    // Activates the application's front window (moving to its desktop and
    // un-minimizing it when needed), as a task switcher asks.
    bool activateApplication(ProcessIdentifier processIdentifier) override;
    // Activates that one window of the application, and only when it is one of
    // the application's own.
    bool activateApplicationThroughWindow(ProcessIdentifier processIdentifier,
                                          WindowNumber window) override;

  private:
    // One application as it was described from its naming window: the
    // window of its process that has been managed the longest.
    struct Described {
        RunningApplication application;  // isActive is set by each answer
        xcb_window_t namingWindow = XCB_WINDOW_NONE;
        std::string instance;
        std::string className;
        // When the process started, in clock ticks since boot: launch order.
        unsigned long long started = 0;
        // The theme's icons to try, in order, while the window has none:
        // looked up at each answer, since the theme decodes them lazily.
        std::vector<std::string> themedIconNames;
    };
    struct Catalog {
        std::map<ProcessIdentifier, Described> byProcess;
        std::vector<ProcessIdentifier> launchOrder;
    };
    // The catalog is shared between readings: a change of the active
    // application copies none of it.
    struct Applications {
        std::shared_ptr<const Catalog> catalog = std::make_shared<const Catalog>();
        std::optional<ProcessIdentifier> active;
    };

    void handle(const X11EventHub::Event& event);  // hub thread
    // Brings the applications in line with `clients`; `iconChanged` names a
    // window whose icon changed. Posts what changed unless `quietly`.
    // With `describeAgain`, applications described already are too.
    void follow(const X11ClientWindows::State& clients, xcb_window_t iconChanged, bool quietly,
                bool describeAgain = false);
    // Whether `catalog` describes every application of `clients` as it is.
    static bool describesAlready(const Catalog& catalog, const X11ClientWindows::State& clients,
                                 xcb_window_t iconChanged);
    Described describe(ProcessIdentifier pid, xcb_window_t window,
                       const X11ClientWindows::Client& client, unsigned long long started);
    void postChanges(const Applications& before, const Applications& after);
    std::shared_ptr<const Applications> running() const;
    // The answer for one application of `from`, as of now.
    std::optional<RunningApplication> answer(const Applications& from, ProcessIdentifier pid) const;
    std::vector<std::string> themedIconNames(const DesktopApplicationIndex::Application* installed,
                                             const std::string& instance,
                                             const std::string& className) const;

    std::shared_ptr<X11Connection> connection_;
    DesktopApplicationIndex installed_;  // guarded by `followMutex_`
    X11WindowIcons icons_;
    std::shared_ptr<ThemedIcons> themedIcons_;
    MainQueueNotificationCenter workspaceCenter_;
    MainQueueNotificationCenter defaultCenter_;
    MainQueueNotificationCenter distributedCenter_;

    std::shared_ptr<X11EventHub> events_;
    // The atoms `handle` tells events by, interned once: a client renaming
    // its window thousands of times a second sends them all through here.
    struct Atoms {
        xcb_atom_t currentDesktop, activeWindow, clientList, clientListStacking, icon;
    };
    const Atoms atoms_;
    std::uint64_t listenerToken_ = 0;
    // Keeps the first reading and the hub's upkeep apart.
    std::mutex followMutex_;
    mutable std::mutex mutex_;
    std::shared_ptr<const Applications> running_;  // guarded by mutex_
    std::function<xcb_timestamp_t()> userTime_;    // guarded by mutex_
};

}  // namespace vorsett
