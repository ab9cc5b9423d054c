#include "modes/PermissionManager.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "inventory/InventoryTestDesktop.h"

namespace vorsett {
namespace {

class PermissionManagerTest : public ::testing::Test {
  protected:
    test::InventoryTestDesktop world;
    // The manager is confined to the main queue, which the test's thread is.
    ScopedInstall<Runtime> installedRuntime{world.runtime};
    SimulatedDesktop& desktop = *world.desktop;
    std::shared_ptr<UserDefaults> defaults = UserDefaults::makeVolatile();
};

TEST_F(PermissionManagerTest, ChecksAskTheSystemEveryTime) {
    PermissionManager manager(defaults);
    EXPECT_TRUE(manager.isAccessibilityGranted());
    EXPECT_TRUE(manager.isScreenRecordingGranted());
    desktop.setAccessibilityTrusted(false);
    desktop.setScreenCaptureGranted(false);
    EXPECT_FALSE(manager.isAccessibilityGranted());
    EXPECT_FALSE(manager.isScreenRecordingGranted());
    EXPECT_EQ(desktop.accessibilityPromptCount(), 0);
    EXPECT_EQ(desktop.screenCaptureRequestCount(), 0);
}

TEST_F(PermissionManagerTest, ScreenRecordingIsAnsweredOffTheMainQueue) {
    // The tracker asks before it captures icons, on its own queue.
    PermissionManager manager(defaults);
    std::optional<bool> granted;
    std::thread([&] { granted = manager.isScreenRecordingGranted(); }).join();
    EXPECT_EQ(granted, std::optional<bool>(true));
}

TEST_F(PermissionManagerTest, AccessibilityPromptsOncePerUserThenOpensThePane) {
    desktop.setAccessibilityTrusted(false);
    {
        PermissionManager manager(defaults);
        manager.requestAccessibility();
        EXPECT_EQ(desktop.accessibilityPromptCount(), 1);
        EXPECT_TRUE(desktop.openedURLs().empty());
        EXPECT_TRUE(defaults->boolForKey("accessibilityPermissionPromptRequested"));
        manager.requestAccessibility();
    }
    // A later run with the same defaults does not prompt either.
    PermissionManager later(defaults);
    later.requestAccessibility();
    EXPECT_EQ(desktop.accessibilityPromptCount(), 1);
    const std::string pane =
        "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";
    EXPECT_EQ(desktop.openedURLs(), (std::vector<std::string>{pane, pane}));
}

TEST_F(PermissionManagerTest, ScreenRecordingAlwaysOpensItsPane) {
    PermissionManager manager(defaults);
    manager.requestScreenRecording();  // already granted
    desktop.setScreenCaptureGranted(false);
    manager.requestScreenRecording();
    EXPECT_EQ(desktop.screenCaptureRequestCount(), 2);
    const std::string pane =
        "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture";
    EXPECT_EQ(desktop.openedURLs(), (std::vector<std::string>{pane, pane}));
}

TEST_F(PermissionManagerTest, InjectedOperationsAndUnusableAnchors) {
    int prompts = 0;
    std::vector<std::string> anchors;
    PermissionManager manager(
        defaults, [&] { ++prompts; },
        [&](const std::string& anchor) { anchors.push_back(anchor); });
    manager.requestAccessibility();
    manager.requestAccessibility();
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(anchors, std::vector<std::string>{"Privacy_Accessibility"});
    EXPECT_EQ(desktop.accessibilityPromptCount(), 0);

    // Text that cannot stand as a URL opens nothing.
    PermissionManager::defaultOpenPrivacyPane("Privacy Accessibility");
    PermissionManager::defaultOpenPrivacyPane("Privacy\nX");
    EXPECT_TRUE(desktop.openedURLs().empty());
}

}  // namespace
}  // namespace vorsett
