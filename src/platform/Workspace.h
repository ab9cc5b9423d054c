#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/NotificationCenter.h"
#include "platform/RunningApplication.h"
#include "platform/SystemIdentifiers.h"

namespace vorsett {

// Names of the notifications of the workspace's centre. Those about one
// application carry it in `Notification::application`.
namespace WorkspaceNotification {
inline constexpr const char* didActivateApplication =
    "NSWorkspaceDidActivateApplicationNotification";
inline constexpr const char* didDeactivateApplication =
    "NSWorkspaceDidDeactivateApplicationNotification";
inline constexpr const char* didLaunchApplication = "NSWorkspaceDidLaunchApplicationNotification";
inline constexpr const char* didTerminateApplication =
    "NSWorkspaceDidTerminateApplicationNotification";
inline constexpr const char* didHideApplication = "NSWorkspaceDidHideApplicationNotification";
inline constexpr const char* didUnhideApplication = "NSWorkspaceDidUnhideApplicationNotification";
inline constexpr const char* activeSpaceDidChange = "NSWorkspaceActiveSpaceDidChangeNotification";
inline constexpr const char* willSleep = "NSWorkspaceWillSleepNotification";
inline constexpr const char* screensDidSleep = "NSWorkspaceScreensDidSleepNotification";
inline constexpr const char* didWake = "NSWorkspaceDidWakeNotification";
inline constexpr const char* screensDidWake = "NSWorkspaceScreensDidWakeNotification";
inline constexpr const char* sessionDidBecomeActive =
    "NSWorkspaceSessionDidBecomeActiveNotification";
inline constexpr const char* sessionDidResignActive =
    "NSWorkspaceSessionDidResignActiveNotification";
inline constexpr const char* accessibilityDisplayOptionsDidChange =
    "NSWorkspaceAccessibilityDisplayOptionsDidChangeNotification";
}  // namespace WorkspaceNotification

// Names of this application's notifications on the default centre.
namespace ApplicationNotification {
inline constexpr const char* didChangeScreenParameters =
    "NSApplicationDidChangeScreenParametersNotification";
inline constexpr const char* systemColorsDidChange = "NSSystemColorsDidChangeNotification";
}  // namespace ApplicationNotification

// Names on the distributed centre, posted by the system for every process.
namespace DistributedNotification {
inline constexpr const char* screenIsLocked = "com.apple.screenIsLocked";
inline constexpr const char* screenIsUnlocked = "com.apple.screenIsUnlocked";
inline constexpr const char* screensaverDidStart = "com.apple.screensaver.didstart";
inline constexpr const char* screensaverDidStop = "com.apple.screensaver.didstop";
}  // namespace DistributedNotification

// Why the workspace could not open something: the system's error number
// and its description of the failure, as the system gave them.
struct WorkspaceOpenError {
    // Used when the system failed without saying why.
    static constexpr long unknownCode = -1;

    long code = unknownCode;
    std::string description;

    friend bool operator==(const WorkspaceOpenError&, const WorkspaceOpenError&) = default;
};

// What a request to open something came to: opened, or the reason it was not.
struct WorkspaceOpenResult {
    std::optional<WorkspaceOpenError> error;

    static WorkspaceOpenResult opened() { return {}; }
    static WorkspaceOpenResult failed(long code, std::string description) {
        return WorkspaceOpenResult{WorkspaceOpenError{code, std::move(description)}};
    }

    bool succeeded() const { return !error.has_value(); }
    explicit operator bool() const { return succeeded(); }

    friend bool operator==(const WorkspaceOpenResult&, const WorkspaceOpenResult&) = default;
};

// The shared workspace: running applications, the frontmost one, the three
// notification centres and the opening of URLs. Calls may be made on any
// thread; the answers are snapshots.
class Workspace {
  public:
    virtual ~Workspace() = default;

    // In launch order.
    virtual std::vector<RunningApplication> runningApplications() = 0;
    virtual std::optional<RunningApplication> frontmostApplication() = 0;
    virtual std::optional<RunningApplication> runningApplication(
        ProcessIdentifier processIdentifier) = 0;

    virtual NotificationCenter& workspaceNotificationCenter() = 0;
    virtual NotificationCenter& defaultNotificationCenter() = 0;
    virtual NotificationCenter& distributedNotificationCenter() = 0;

    // Opens a URL with its default handler; a failure carries the system's
    // reason (nothing handles the URL, the handler could not start, …).
    virtual WorkspaceOpenResult openURL(const std::string& url) = 0;

    // Starts the installed application at `location` (on Linux its desktop
    // entry) as the desktop starts it; a failure carries the system's reason.
    // A backend whose applications are opened as any other location opens
    // them through `openURL`.
    virtual WorkspaceOpenResult openApplication(const std::string& location) {
        return openURL(location);
    }

    // Asks a running application to show its hidden windows again, and makes
    // one frontmost (no options: its key window comes forward, not all of its
    // windows). Both answer false when no such application runs; a backend
    // that cannot do either answers false too.
    virtual bool unhideApplication(ProcessIdentifier processIdentifier) {
        (void)processIdentifier;
        return false;
    }
    virtual bool activateApplication(ProcessIdentifier processIdentifier) {
        (void)processIdentifier;
        return false;
    }
    // Makes a running application frontmost by bringing forward `window`, one of
    // its own windows, and nothing else of it: no other window of the application
    // is restored, raised, given the focus or has its desktop shown on the way.
    // False when the window is not the application's or nothing could be asked.
    virtual bool activateApplicationThroughWindow(ProcessIdentifier processIdentifier,
                                                  WindowNumber window) {
        (void)window;
        return activateApplication(processIdentifier);
    }
};

}  // namespace vorsett
