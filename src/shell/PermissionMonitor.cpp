#include "shell/PermissionMonitor.h"

#include <cassert>

#include "platform/Confinement.h"

namespace vorsett {

std::shared_ptr<PermissionMonitor> PermissionMonitor::make(Dependencies dependencies) {
    return std::shared_ptr<PermissionMonitor>(new PermissionMonitor(std::move(dependencies)));
}

PermissionMonitor::PermissionMonitor(Dependencies dependencies)
    : dependencies_(std::move(dependencies)) {
    // A process without a desktop (a command-line mode) has no sentinel; the
    // screen-time block then never starts.
    assert(dependencies_.permissions && dependencies_.switcher && dependencies_.windows &&
           "the monitor needs its collaborators");
}

ScreenTimeOverlayBlock& PermissionMonitor::screenTimeOverlayBlock() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!screenTimeOverlayBlock_) {
        std::weak_ptr<ScreenTimeSentinel> sentinel = dependencies_.sentinel;
        screenTimeOverlayBlock_ = std::make_unique<ScreenTimeOverlayBlock>(
            [sentinel] {
                // No sentinel means nothing to judge by: count it as shown.
                auto strong = sentinel.lock();
                return !strong || strong->isOnScreen();
            },
            [sentinel] {
                if (auto strong = sentinel.lock()) {
                    strong->orderIn();
                }
            },
            dependencies_.screenIsLocked ? dependencies_.screenIsLocked : [] { return false; });
    }
    return *screenTimeOverlayBlock_;
}

void PermissionMonitor::startMonitoring() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (permissionTimer_) {
        return;
    }
    lastAccessibilityPermission_ = dependencies_.permissions->isAccessibilityGranted();
    // Starting from "off" logs Secure Input that is already on.
    secureInputEnabled_ = false;
    pollSecureInput();
    screenTimeOverlayBlock().orderSentinelIn();
    std::weak_ptr<PermissionMonitor> weak = weak_from_this();
    permissionTimer_ = runtime().scheduleRepeatingTimer(runtime().mainQueue(), pollInterval,
                                                        pollTolerance, [weak] {
                                                            if (auto strong = weak.lock()) {
                                                                strong->tick();
                                                            }
                                                        });
}

void PermissionMonitor::stopMonitoring() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (permissionTimer_) {
        permissionTimer_->cancel();
        permissionTimer_.reset();
    }
}

bool PermissionMonitor::isMonitoring() const {
    return permissionTimer_ && !permissionTimer_->isCancelled();
}

void PermissionMonitor::tick() {
    VORSETT_ASSERT_MAIN_QUEUE();
    accessibilityPermissionDidChange();
    pollSecureInput();
    screenTimeBlockDidChange();
}

void PermissionMonitor::accessibilityPermissionDidChange() {
    const bool granted = dependencies_.permissions->isAccessibilityGranted();
    if (granted != lastAccessibilityPermission_) {
        lastAccessibilityPermission_ = granted;
        if (!granted) {
            dependencies_.windows->stopShortcutRecording();
            dependencies_.switcher->interceptor().stop();
            dependencies_.windows->showWelcomeUnasked();
        } else {
            dependencies_.switcher->restartAccessibilityTracking();
        }
    }
    updateShortcutInterception(granted);
}

void PermissionMonitor::pollSecureInput() {
    const bool enabled = dependencies_.secureInputEnabled && dependencies_.secureInputEnabled();
    // The interceptor follows Secure Input at every poll, not only on changes,
    // so hot keys it registered for the purpose never fall out of step.
    dependencies_.switcher->interceptor().refreshSecureInputState();
    if (enabled == secureInputEnabled_) {
        return;
    }
    secureInputEnabled_ = enabled;
    log_.log(enabled ? "Secure Input enabled; switching continues through hot keys"
                     : "Secure Input disabled; the event tap handles switching");
}

void PermissionMonitor::screenTimeBlockDidChange() {
    ScreenTimeOverlayBlock& block = screenTimeOverlayBlock();
    if (!block.update()) {
        return;
    }
    log_.log(block.isActive()
                 ? "Screen Time keeps Vorsett's windows off screen; shortcuts go to the desktop's "
                   "own switcher until they show"
                 : "Screen Time shows Vorsett's windows again; shortcuts return to Vorsett");
    updateShortcutInterception();
}

void PermissionMonitor::updateShortcutInterception(std::optional<bool> accessibilityGranted) {
    VORSETT_ASSERT_MAIN_QUEUE();
    ShortcutInterception& interceptor = dependencies_.switcher->interceptor();
    const bool blocked = screenTimeOverlayBlock().isActive();
    if (blocked && interceptor.hasEventTap()) {
        // The desktop's own switcher gets the shortcuts back while ours
        // cannot be seen.
        interceptor.stop();
    }
    const bool granted =
        accessibilityGranted.value_or(dependencies_.permissions->isAccessibilityGranted());
    bool failing = false;
    if (!blocked && granted) {
        if (!interceptor.hasEventTap()) {
            if (interceptor.start()) {
                if (interceptionFailed_) {
                    log_.log("Shortcut interception recovered");
                }
                interceptionFailed_ = false;
            } else if (!interceptionFailed_) {
                interceptionFailed_ = true;
                log_.error("Shortcut interception could not start; retrying after one second");
            }
        }
        failing = !interceptor.hasEventTap();
    } else {
        interceptionFailed_ = false;
    }
    noteCaptureFailure(failing);
}

void PermissionMonitor::noteCaptureFailure(bool failing) {
    if (!failing) {
        failureStartedAt_.reset();
        return;
    }
    if (didShowWelcomeForFailure_) {
        return;
    }
    const double now = runtime().uptime();
    if (!failureStartedAt_) {
        failureStartedAt_ = now;
    } else if (now - *failureStartedAt_ >= captureFailurePromptDelay) {
        didShowWelcomeForFailure_ = true;
        dependencies_.windows->showWelcomeUnasked();
    }
}

bool PermissionMonitor::shortcutCaptureIsUnavailable() {
    VORSETT_ASSERT_MAIN_QUEUE();
    return dependencies_.permissions->isAccessibilityGranted() &&
           !screenTimeOverlayBlock().isActive() &&
           !dependencies_.switcher->interceptor().hasEventTap();
}

}  // namespace vorsett
