#pragma once

#include <memory>
#include <mutex>
#include <set>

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
// With an event hub, the root window's property changes become the workspace
// notifications (activation, launch, termination, active desktop).
//
// An application's icon is its window's "_NET_WM_ICON"; with themed icons,
// an application whose window has none gets, from the icon theme, the icon
// its desktop entry names, else the icon named as its window class (in lower
// case), else the theme's generic application icon.
class X11Workspace final : public Workspace {
  public:
    X11Workspace(std::shared_ptr<X11Connection> connection, std::function<Runtime&()> runtime,
                 DesktopApplicationIndex applications,
                 std::shared_ptr<X11EventHub> events = nullptr,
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

    // The image of an application's icon handle; nothing once the window
    // it came from changed its icon or closed. Themed icons stay.
    std::shared_ptr<const Image> iconImage(const IconHandle& icon) const;

    // The icon size asked of windows, in pixels: the largest the overlay
    // draws an application icon at on a double-density display.
    static constexpr int applicationIconPixels = 128;
    // The theme's icon of an application that has no icon of its own.
    static constexpr const char* genericApplicationIconName = "application-x-executable";

    // Posts the distributed notice that the screen was locked or unlocked.
    // Any thread.
    void postScreenLockChange(bool locked);

    // X11 hides no applications: a running one has nothing to show again.
    bool unhideApplication(ProcessIdentifier processIdentifier) override;
    // Activates the application's front window (moving to its desktop and
    // un-minimizing it when needed), as a task switcher asks.
    bool activateApplication(ProcessIdentifier processIdentifier) override;

  private:
    struct Snapshot {
        std::set<ProcessIdentifier> processes;
        std::optional<ProcessIdentifier> active;
    };
    Snapshot snapshot();
    void handle(const X11EventHub::Event& event);  // hub thread
    void postChanges(const Snapshot& before, const Snapshot& after,
                     const std::vector<RunningApplication>& applicationsBefore);
    std::optional<IconHandle> themedIconOf(const DesktopApplicationIndex::Application* installed,
                                           const std::string& instance,
                                           const std::string& className);
    std::optional<RunningApplication> describe(ProcessIdentifier pid, xcb_window_t window,
                                               std::optional<ProcessIdentifier> active);

    std::shared_ptr<X11Connection> connection_;
    DesktopApplicationIndex applications_;
    X11WindowIcons icons_;
    std::shared_ptr<ThemedIcons> themedIcons_;
    MainQueueNotificationCenter workspaceCenter_;
    MainQueueNotificationCenter defaultCenter_;
    MainQueueNotificationCenter distributedCenter_;

    std::shared_ptr<X11EventHub> events_;
    std::uint64_t listenerToken_ = 0;
    // What the last root change showed; hub thread only.
    Snapshot before_;
    std::vector<RunningApplication> applicationsBefore_;
};

}  // namespace vorsett
