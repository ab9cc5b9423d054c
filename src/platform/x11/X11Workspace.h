#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "platform/DesktopApplicationIndex.h"
#include "platform/MainQueueNotificationCenter.h"
#include "platform/Workspace.h"
#include "platform/x11/X11Connection.h"

namespace vorsett {

// The workspace of an X11 desktop. A running application is a process that
// owns at least one managed client window; it is named and identified by the
// installed desktop entry its windows belong to, or else by its WM_CLASS.
// The frontmost application owns "_NET_ACTIVE_WINDOW".
//
// `startWatching` starts a thread with a connection of its own that turns the
// root window's property changes into the workspace notifications
// (activation, launch, termination, active desktop).
class X11Workspace final : public Workspace {
  public:
    X11Workspace(std::shared_ptr<X11Connection> connection, std::function<Runtime&()> runtime,
                 DesktopApplicationIndex applications);
    ~X11Workspace() override;

    std::vector<RunningApplication> runningApplications() override;
    std::optional<RunningApplication> frontmostApplication() override;
    std::optional<RunningApplication> runningApplication(
        ProcessIdentifier processIdentifier) override;

    NotificationCenter& workspaceNotificationCenter() override { return workspaceCenter_; }
    NotificationCenter& defaultNotificationCenter() override { return defaultCenter_; }
    NotificationCenter& distributedNotificationCenter() override { return distributedCenter_; }

    // Hands the URL to the desktop's default handler for its scheme.
    bool openURL(const std::string& url) override;

    // Any thread; answers false when the watcher's connection fails.
    bool startWatching(const std::string& display = {});
    void stopWatching();

  private:
    struct Snapshot {
        std::set<ProcessIdentifier> processes;
        std::optional<ProcessIdentifier> active;
    };
    Snapshot snapshot();
    void watch(std::shared_ptr<X11Connection> watcher, xcb_window_t wakeWindow);
    void postChanges(const Snapshot& before, const Snapshot& after,
                     const std::vector<RunningApplication>& applicationsBefore);
    std::optional<RunningApplication> describe(ProcessIdentifier pid, xcb_window_t window,
                                               std::optional<ProcessIdentifier> active);

    std::shared_ptr<X11Connection> connection_;
    DesktopApplicationIndex applications_;
    MainQueueNotificationCenter workspaceCenter_;
    MainQueueNotificationCenter defaultCenter_;
    MainQueueNotificationCenter distributedCenter_;

    std::mutex watchMutex_;
    std::thread watcher_;
    std::shared_ptr<X11Connection> watcherConnection_;
    xcb_window_t wakeWindow_ = XCB_WINDOW_NONE;
    std::atomic<bool> stopping_{false};
};

}  // namespace vorsett
