#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/PermissionProviding.h"
#include "settings/AppSettings.h"
#include "windows/LaunchAtLoginManaging.h"
#include "windows/WelcomeState.h"

namespace vorsett {

// The welcome window's decisions, without the window: what it shows for the
// permissions and settings, when it may close, what completing it stores,
// what the once-a-second poll announces and what the forward shortcut
// recorder may keep. Main thread only.
class WelcomeFlow {
  public:
    struct Dependencies {
        std::shared_ptr<AppSettings> settings;
        std::shared_ptr<PermissionProviding> permissions;
        std::shared_ptr<LaunchAtLoginManaging> launchAtLogin;
        // True while accessibility is granted but the keys cannot be caught.
        std::function<bool()> shortcutCaptureUnavailable;
        std::function<void()> retryShortcutCapture;
        // Empties the preview cache when previews are turned off.
        std::function<void()> clearPreviewCache;
        // Starts a new instance of the program; the error's description when
        // it could not.
        std::function<std::optional<std::string>()> launchReplacement;
        // Screen recording when the process started; asked when absent.
        std::optional<bool> screenRecordingAtLaunch;
        // Why the keys cannot be caught, in words for the user, when the
        // program knows.
        std::function<std::optional<std::string>()> shortcutCaptureFailure;
    };

    explicit WelcomeFlow(Dependencies dependencies);

    // Called after a shortcut setting changed, so the interceptor reloads.
    std::function<void()> settingsDidChange;

    // Every visible state from the permissions and settings as they are now.
    WelcomeState refreshState();
    // What the welcome says beside its retry button while the keys cannot be
    // caught: why, when the program knows, else only that they cannot.
    std::string shortcutCaptureStatus() const;

    // The window opens: the launch-at-login choice is remembered, so a later
    // close applies it only when it changed, and the poll starts afresh.
    void didOpen();
    // One tick of the permission poll; answers whether anything changed (the
    // window then refreshes). Changes are announced, accessibility first.
    bool poll();

    // Stores the launch-at-login choice and marks the welcome completed;
    // true when the window may close.
    bool completeWelcome();
    // The done button: true when the window closes.
    bool finish();
    // The window's close button: without accessibility it stays open.
    bool shouldClose();
    void didClose();

    // Stored; applied at once only after the welcome is completed.
    void setLaunchAtLogin(bool enabled);
    void setPreviewsEnabled(bool enabled);
    void retryShortcuts();
    void requestAccessibility();
    // Screen recording takes effect in a new process, so a relaunch is due.
    void requestScreenRecording();
    void relaunch();

    // The forward recorder's decision; nothing (Escape) is refused, since
    // the forward shortcut cannot be cleared.
    bool captureForwardShortcut(const std::optional<KeyboardShortcut>& shortcut);

    const std::optional<std::string>& message() const { return message_; }

  private:
    void applyLaunchAtLoginChangeIfNeeded();
    bool launchAtLoginSetting() const;
    bool launchAtLoginShown() const;

    Dependencies dependencies_;
    AppSettings& settings_;
    bool lastAccessibilityState_ = false;
    bool lastShortcutCaptureUnavailable_ = false;
    bool lastScreenRecordingState_ = false;
    bool lastLaunchAtLoginShown_ = false;
    bool isClosingAfterCompletion_ = false;
    std::optional<bool> launchAtLoginPreferenceOnOpen_;
    std::optional<std::string> message_;
};

}  // namespace vorsett
