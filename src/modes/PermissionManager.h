#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/PermissionProviding.h"
#include "platform/UserDefaults.h"

namespace vorsett {

// Checks the permissions with the system's own calls, shows the system's accessibility
// prompt only once per user, and otherwise sends the user to the right privacy pane.
// Main queue only.
class PermissionManager : public PermissionProviding {
  public:
    // Whether the one-time accessibility prompt has been shown; absent means false.
    static constexpr const char* promptRequestedKey = "accessibilityPermissionPromptRequested";

    // Shows the system's accessibility prompt when the process is not trusted.
    static void defaultPromptAccessibility();
    // Opens the privacy settings at `anchor`.
    static void defaultOpenPrivacyPane(const std::string& anchor);

    PermissionManager(
        std::shared_ptr<UserDefaults> defaults,
        std::function<void()> promptAccessibility = defaultPromptAccessibility,
        std::function<void(const std::string&)> openPrivacyPane = defaultOpenPrivacyPane);

    bool isAccessibilityGranted() const override;
    bool isScreenRecordingGranted() const override;
    void requestAccessibility() override;
    void requestScreenRecording() override;

  private:
    std::shared_ptr<UserDefaults> defaults_;
    std::function<void()> promptAccessibility_;
    std::function<void(const std::string&)> openPrivacyPane_;
};

}  // namespace vorsett
