#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/Log.h"
#include "platform/PermissionProviding.h"
#include "platform/Runtime.h"
#include "shell/ScreenTimeOverlayBlock.h"
#include "shell/ShellPorts.h"
#include "shell/SwitcherServices.h"

namespace vorsett {

// Looks once a second at what decides whether the program may capture the
// switching shortcut: whether Accessibility is still granted, whether Secure
// Input is on, and whether the screen-time sentinel is kept off screen. From
// these, and from whether the event tap could be installed, it starts, stops
// or retries interception; when interception keeps failing it shows the
// welcome window once per process. Main queue only.
class PermissionMonitor : public std::enable_shared_from_this<PermissionMonitor> {
  public:
    static constexpr double pollInterval = 1.0;
    static constexpr double pollTolerance = 0.5;
    // How long interception may keep failing before the welcome window offers help.
    static constexpr double captureFailurePromptDelay = 10.0;

    struct Dependencies {
        std::shared_ptr<PermissionProviding> permissions;
        std::shared_ptr<SwitcherServices> switcher;
        std::shared_ptr<WindowOpening> windows;
        std::shared_ptr<ScreenTimeSentinel> sentinel;
        std::function<bool()> secureInputEnabled;
        std::function<bool()> screenIsLocked;
    };

    static std::shared_ptr<PermissionMonitor> make(Dependencies dependencies);

    // Records the current state, logs Secure Input that is already on,
    // orders the sentinel in and only then schedules the repeating poll.
    void startMonitoring();
    // Cancels the poll; nothing when it never started.
    void stopMonitoring();
    bool isMonitoring() const;

    // One poll: Accessibility, then Secure Input, then the screen-time check.
    void tick();

    // Starts, stops or retries interception. `accessibilityGranted` absent:
    // ask the permission provider now.
    void updateShortcutInterception(std::optional<bool> accessibilityGranted = std::nullopt);
    // Accessibility is granted, nothing blocks the program's windows, and yet
    // there is no event tap.
    bool shortcutCaptureIsUnavailable();

    ScreenTimeOverlayBlock& screenTimeOverlayBlock();

  private:
    explicit PermissionMonitor(Dependencies dependencies);

    void accessibilityPermissionDidChange();
    void pollSecureInput();
    void screenTimeBlockDidChange();
    void noteCaptureFailure(bool failing);

    const Dependencies dependencies_;
    const Logger log_{"App"};
    std::shared_ptr<RepeatingTimer> permissionTimer_;
    std::unique_ptr<ScreenTimeOverlayBlock> screenTimeOverlayBlock_;
    bool lastAccessibilityPermission_ = false;
    bool secureInputEnabled_ = false;
    // Interception was wanted, failed to start, and the failure was logged.
    bool interceptionFailed_ = false;
    // When interception was first seen failing, in seconds of uptime.
    std::optional<double> failureStartedAt_;
    // Never reset: the prompt fires at most once per process.
    bool didShowWelcomeForFailure_ = false;
};

}  // namespace vorsett
