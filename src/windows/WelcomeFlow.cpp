#include "windows/WelcomeFlow.h"

#include "platform/AccessibilityAnnouncer.h"
#include "platform/Confinement.h"
#include "platform/Strings.h"
#include "windows/LaunchAtLoginChoice.h"
#include "windows/ShortcutCaptures.h"

namespace vorsett {

namespace {

void announce(std::string_view key) {
    if (Installed<AccessibilityAnnouncer>::isInstalled()) {
        announceForAccessibility(localizedString(key));
    }
}

}  // namespace

WelcomeFlow::WelcomeFlow(Dependencies dependencies)
    : dependencies_(std::move(dependencies)), settings_(*dependencies_.settings) {
    VORSETT_ASSERT_MAIN_QUEUE();
    lastScreenRecordingState_ = dependencies_.screenRecordingAtLaunch.value_or(
        dependencies_.permissions->isScreenRecordingGranted());
}

bool WelcomeFlow::launchAtLoginSetting() const {
    return settings_.defaults().boolForKey(AppSettings::Key::launchAtLogin);
}

bool WelcomeFlow::launchAtLoginShown() const {
    return launchAtLoginShownOn(*dependencies_.launchAtLogin, settings_.defaults());
}

std::string WelcomeFlow::shortcutCaptureStatus() const {
    if (dependencies_.shortcutCaptureFailure) {
        if (std::optional<std::string> reason = dependencies_.shortcutCaptureFailure()) {
            return *reason;
        }
    }
    return localizedString("welcome_capture_status");
}

WelcomeState WelcomeFlow::refreshState() {
    VORSETT_ASSERT_MAIN_QUEUE();
    WelcomeInputs inputs;
    inputs.accessibilityGranted = dependencies_.permissions->isAccessibilityGranted();
    inputs.shortcutCaptureUnavailable = inputs.accessibilityGranted &&
                                        dependencies_.shortcutCaptureUnavailable &&
                                        dependencies_.shortcutCaptureUnavailable();
    lastShortcutCaptureUnavailable_ = inputs.shortcutCaptureUnavailable;
    inputs.screenRecordingGranted = dependencies_.permissions->isScreenRecordingGranted();
    UserDefaults& defaults = settings_.defaults();
    inputs.screenRecordingRelaunchPending =
        defaults.boolForKey(AppSettings::Key::screenRecordingRelaunchPending);
    inputs.previewsEnabled = defaults.boolForKey(AppSettings::Key::previewsEnabled);
    inputs.launchAtLogin = launchAtLoginShown();
    lastLaunchAtLoginShown_ = inputs.launchAtLogin;
    inputs.forwardShortcut = settings_.forwardShortcut();
    inputs.reverseShortcut = settings_.reverseShortcut();
    inputs.hasCustomReverseShortcut = settings_.hasCustomReverseShortcut();
    inputs.message = message_;
    return welcomeState(inputs);
}

void WelcomeFlow::didOpen() {
    VORSETT_ASSERT_MAIN_QUEUE();
    // The desktop's own switch may have changed since the program started:
    // the window shows, and completing it keeps, what the user chose there.
    adoptDesktopLaunchAtLoginChoice(*dependencies_.launchAtLogin, settings_.defaults());
    launchAtLoginPreferenceOnOpen_ = launchAtLoginSetting();
    // Taken now, so the first tick announces no accessibility change that
    // happened while the window was closed.
    lastAccessibilityState_ = dependencies_.permissions->isAccessibilityGranted();
}

bool WelcomeFlow::poll() {
    VORSETT_ASSERT_MAIN_QUEUE();
    const bool accessibility = dependencies_.permissions->isAccessibilityGranted();
    const bool screenRecording = dependencies_.permissions->isScreenRecordingGranted();
    const bool captureUnavailable = accessibility && dependencies_.shortcutCaptureUnavailable &&
                                    dependencies_.shortcutCaptureUnavailable();
    // Start at login may have been changed in the settings window, or by the
    // desktop: the switch follows, as the settings' does.
    const bool launchAtLoginChanged = launchAtLoginShown() != lastLaunchAtLoginShown_;
    if (accessibility == lastAccessibilityState_ && screenRecording == lastScreenRecordingState_ &&
        captureUnavailable == lastShortcutCaptureUnavailable_ && !launchAtLoginChanged) {
        return false;
    }
    const bool accessibilityChanged = accessibility != lastAccessibilityState_;
    const bool screenRecordingChanged = screenRecording != lastScreenRecordingState_;
    lastAccessibilityState_ = accessibility;
    if (!lastScreenRecordingState_ && screenRecording) {
        // Capture works only in a process that had the permission at start.
        settings_.defaults().set(AppSettings::Key::screenRecordingRelaunchPending, true);
    }
    lastScreenRecordingState_ = screenRecording;
    lastShortcutCaptureUnavailable_ = captureUnavailable;
    lastLaunchAtLoginShown_ = launchAtLoginShown();
    if (accessibilityChanged) {
        announce(accessibility ? "accessibility_granted" : "accessibility_missing");
    }
    if (screenRecordingChanged) {
        announce(screenRecording ? "screen_recording_granted" : "screen_recording_missing");
    }
    return true;
}

bool WelcomeFlow::completeWelcome() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!dependencies_.permissions->isAccessibilityGranted()) {
        return false;
    }
    std::optional<std::string> error =
        dependencies_.launchAtLogin->setEnabled(launchAtLoginSetting());
    // Completed even when the login item failed: the user has been through
    // the welcome, and the error is shown where the choice was made.
    settings_.defaults().set(AppSettings::Key::completedWelcome, true);
    if (!error) {
        message_.reset();
        return true;
    }
    settings_.defaults().set(AppSettings::Key::launchAtLogin,
                             dependencies_.launchAtLogin->isEnabled());
    message_ = localizedFormat("launch_at_login_error", *error);
    return false;
}

bool WelcomeFlow::finish() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!completeWelcome()) {
        return false;
    }
    isClosingAfterCompletion_ = true;
    return true;
}

bool WelcomeFlow::shouldClose() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (isClosingAfterCompletion_) {
        return true;
    }
    if (settings_.defaults().boolForKey(AppSettings::Key::completedWelcome) &&
        dependencies_.permissions->isAccessibilityGranted()) {
        applyLaunchAtLoginChangeIfNeeded();
        return true;
    }
    return completeWelcome();
}

void WelcomeFlow::didClose() {
    VORSETT_ASSERT_MAIN_QUEUE();
    isClosingAfterCompletion_ = false;
    if (settings_.defaults().boolForKey(AppSettings::Key::completedWelcome)) {
        message_.reset();
    }
}

void WelcomeFlow::applyLaunchAtLoginChangeIfNeeded() {
    const bool wanted = launchAtLoginSetting();
    if (launchAtLoginPreferenceOnOpen_ == wanted) {
        return;
    }
    if (dependencies_.launchAtLogin->setEnabled(wanted)) {
        settings_.defaults().set(AppSettings::Key::launchAtLogin,
                                 dependencies_.launchAtLogin->isEnabled());
    }
}

void WelcomeFlow::setLaunchAtLogin(bool enabled) {
    VORSETT_ASSERT_MAIN_QUEUE();
    UserDefaults& defaults = settings_.defaults();
    defaults.set(AppSettings::Key::launchAtLogin, enabled);
    // Before the welcome is completed the choice waits for it. After, the
    // switch shows the login item itself, as the settings window's does, so
    // a flip takes effect at once.
    if (!defaults.boolForKey(AppSettings::Key::completedWelcome)) {
        return;
    }
    if (std::optional<std::string> error = dependencies_.launchAtLogin->setEnabled(enabled)) {
        defaults.set(AppSettings::Key::launchAtLogin, dependencies_.launchAtLogin->isEnabled());
        message_ = localizedFormat("launch_at_login_error", *error);
    }
    // Applied already: closing has nothing left to apply.
    launchAtLoginPreferenceOnOpen_ = launchAtLoginSetting();
}

void WelcomeFlow::setPreviewsEnabled(bool enabled) {
    VORSETT_ASSERT_MAIN_QUEUE();
    settings_.defaults().set(AppSettings::Key::previewsEnabled, enabled);
    if (!enabled && dependencies_.clearPreviewCache) {
        dependencies_.clearPreviewCache();
    }
}

void WelcomeFlow::retryShortcuts() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (dependencies_.retryShortcutCapture) {
        dependencies_.retryShortcutCapture();
    }
}

void WelcomeFlow::requestAccessibility() {
    VORSETT_ASSERT_MAIN_QUEUE();
    dependencies_.permissions->requestAccessibility();
}

void WelcomeFlow::requestScreenRecording() {
    VORSETT_ASSERT_MAIN_QUEUE();
    settings_.defaults().set(AppSettings::Key::screenRecordingRelaunchPending, true);
    dependencies_.permissions->requestScreenRecording();
}

void WelcomeFlow::relaunch() {
    VORSETT_ASSERT_MAIN_QUEUE();
    settings_.defaults().set(AppSettings::Key::welcomeRelaunchPending, true);
    std::optional<std::string> error =
        dependencies_.launchReplacement
            ? dependencies_.launchReplacement()
            : std::optional<std::string>(localizedString("relaunch_unsupported"));
    if (error) {
        settings_.defaults().set(AppSettings::Key::welcomeRelaunchPending, false);
        message_ = localizedFormat("relaunch_error", *error);
    }
}

bool WelcomeFlow::captureForwardShortcut(const std::optional<KeyboardShortcut>& shortcut) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!shortcut) {
        return false;
    }
    ShortcutCaptures captures(settings_);
    ShortcutCaptures::Outcome outcome = captures.captureOpeningShortcut(shortcut, false);
    if (!outcome.accepted) {
        if (outcome.messageKey) {
            message_ = localizedString(*outcome.messageKey);
        }
        return false;
    }
    message_.reset();
    if (settingsDidChange) {
        settingsDidChange();
    }
    return true;
}

}  // namespace vorsett
