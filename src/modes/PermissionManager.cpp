#include "modes/PermissionManager.h"

#include <string_view>

#include "platform/Accessibility.h"
#include "platform/Confinement.h"
#include "platform/Installed.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"

namespace vorsett {
namespace {

constexpr std::string_view privacyPaneURLPrefix =
    "x-apple.systempreferences:com.apple.preference.security?";

// Whether the text can stand as a URL as it is: visible ASCII only, none of the characters
// that a URL must escape.
bool formsURL(std::string_view text) {
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F ||
            std::string_view("<>\"{}|\\^`").find(c) != std::string_view::npos) {
            return false;
        }
    }
    return !text.empty();
}

}  // namespace

void PermissionManager::defaultPromptAccessibility() {
    Installed<Accessibility>::get().isProcessTrustedWithPrompt(true);
}

void PermissionManager::defaultOpenPrivacyPane(const std::string& anchor) {
    std::string url = std::string(privacyPaneURLPrefix) + anchor;
    if (!formsURL(url)) {
        return;
    }
    Installed<Workspace>::get().openURL(url);
}

PermissionManager::PermissionManager(std::shared_ptr<UserDefaults> defaults,
                                     std::function<void()> promptAccessibility,
                                     std::function<void(const std::string&)> openPrivacyPane)
    : defaults_(std::move(defaults)),
      promptAccessibility_(std::move(promptAccessibility)),
      openPrivacyPane_(std::move(openPrivacyPane)) {}

bool PermissionManager::isAccessibilityGranted() const {
    VORSETT_ASSERT_MAIN_QUEUE();
    return Installed<Accessibility>::get().isProcessTrusted();
}

bool PermissionManager::isScreenRecordingGranted() const {
    // Asked from the tracker's queue too, before it captures server icons; the window
    // server answers it on any thread.
    return Installed<WindowServer>::get().preflightScreenCaptureAccess();
}

void PermissionManager::requestAccessibility() {
    VORSETT_ASSERT_MAIN_QUEUE();
    // The system shows its prompt only once per user anyway; after that the settings pane
    // is the only place the user can grant it.
    if (!defaults_->boolForKey(promptRequestedKey)) {
        defaults_->set(promptRequestedKey, true);
        promptAccessibility_();
        return;
    }
    openPrivacyPane_("Privacy_Accessibility");
}

void PermissionManager::requestScreenRecording() {
    VORSETT_ASSERT_MAIN_QUEUE();
    Installed<WindowServer>::get().requestScreenCaptureAccess();
    openPrivacyPane_("Privacy_ScreenCapture");
}

}  // namespace vorsett
