#include "windows/WelcomeState.h"

#include "platform/Strings.h"
#include "windows/ShortcutLabel.h"

namespace vorsett {

WelcomeState welcomeState(const WelcomeInputs& in) {
    WelcomeState state;
    const bool granted = in.accessibilityGranted;
    state.captureUnavailable = granted && in.shortcutCaptureUnavailable;
    state.relaunchPending = in.screenRecordingGranted && in.screenRecordingRelaunchPending;
    // Accessibility needs the user: missing, or granted while the keys still
    // cannot be caught.
    const bool needsAttention = !granted || state.captureUnavailable;

    state.accessibilityButtonShown = !granted;
    state.accessibilityActionRowShown = state.captureUnavailable;
    state.accessibilityResultShown = granted;
    state.previewResultShown = in.screenRecordingGranted;
    state.previewSwitchOn = in.previewsEnabled;
    state.launchSwitchOn = in.launchAtLogin;
    state.previewActionRowShown = in.previewsEnabled && state.relaunchPending;
    state.previewButtonShown = !in.screenRecordingGranted && in.previewsEnabled;
    state.previewStatus = localizedString(state.relaunchPending ? "welcome_restart_needed"
                                                                : "welcome_previews_unavailable");
    state.accessibilityStepLifted = needsAttention;
    state.previewStepLifted = in.previewsEnabled && !needsAttention &&
                              (!in.screenRecordingGranted || state.relaunchPending);
    state.headingKey = state.captureUnavailable ? "welcome_capture_heading"
                       : granted                ? "welcome_ready_heading"
                                                : "welcome_heading";
    state.introduction = needsAttention ? localizedString("welcome_introduction")
                                        : localizedFormat("welcome_ready_introduction",
                                                          shortcutLabel(in.forwardShortcut));
    state.startEnabled = granted;
    state.error = in.message;
    state.forwardShortcut = in.forwardShortcut;
    state.shortcutDescription =
        in.hasCustomReverseShortcut
            ? localizedFormat("welcome_shortcut_custom_reverse", shortcutLabel(in.reverseShortcut))
            : localizedString("welcome_shortcut_add_shift");
    return state;
}

}  // namespace vorsett
