#pragma once

#include <optional>
#include <string>

#include "settings/KeyboardShortcut.h"

namespace vorsett {

// What the welcome window's refresh reads.
struct WelcomeInputs {
    bool accessibilityGranted = false;
    // Shortcut interception should run but has no event tap; only asked
    // while accessibility is granted.
    bool shortcutCaptureUnavailable = false;
    bool screenRecordingGranted = false;
    // The stored "a relaunch is needed for screen recording" flag.
    bool screenRecordingRelaunchPending = false;
    bool previewsEnabled = false;
    bool launchAtLogin = false;
    KeyboardShortcut forwardShortcut;
    KeyboardShortcut reverseShortcut;
    bool hasCustomReverseShortcut = false;
    std::optional<std::string> message;
};

// Every visible state of the welcome window, derived from its inputs in one
// place so the window only draws it.
struct WelcomeState {
    bool captureUnavailable = false;  // accessibility granted, interception failing
    bool relaunchPending = false;     // screen recording granted, relaunch pending
    bool accessibilityButtonShown = false;
    bool accessibilityActionRowShown = false;  // capture status and retry button
    bool accessibilityResultShown = false;
    bool previewResultShown = false;
    bool previewSwitchOn = false;
    bool launchSwitchOn = false;
    bool previewActionRowShown = false;  // restart status and relaunch button
    bool previewButtonShown = false;
    bool accessibilityStepLifted = false;
    bool previewStepLifted = false;
    std::string headingKey;
    std::string introduction;
    std::string previewStatus;
    bool startEnabled = false;
    std::optional<std::string> error;
    KeyboardShortcut forwardShortcut;
    std::string shortcutDescription;

    friend bool operator==(const WelcomeState&, const WelcomeState&) = default;
};

WelcomeState welcomeState(const WelcomeInputs& inputs);

}  // namespace vorsett
