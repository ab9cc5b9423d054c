#include "inventory/ApplicationTrackerSettings.h"

namespace vorsett {

WindowTracker::Settings applicationTrackerSettings(std::shared_ptr<AppSettings> settings,
                                                   std::shared_ptr<PermissionProviding> permissions,
                                                   bool screenRecordingPermissionAtLaunch) {
    WindowTracker::Settings trackerSettings;
    trackerSettings.tabPresentation = [settings](const std::string& bundleIdentifier) {
        return settings->eligibleWindowTabPresentation(bundleIdentifier);
    };
    auto flag = [settings](std::string_view key) {
        return [settings, key] { return settings->defaults().boolForKey(key); };
    };
    trackerSettings.splitsSlackByWorkspace = flag(AppSettings::Key::splitsSlackByWorkspace);
    trackerSettings.showsSlackWorkspaceIcons = flag(AppSettings::Key::showsSlackWorkspaceIcons);
    trackerSettings.splitsDiscordByServer = flag(AppSettings::Key::splitsDiscordByServer);
    trackerSettings.showsDiscordServerIcons = flag(AppSettings::Key::showsDiscordServerIcons);
    const bool atLaunch = screenRecordingPermissionAtLaunch;
    trackerSettings.canCaptureDiscordIcons = [atLaunch, permissions] {
        return atLaunch && permissions->isScreenRecordingGranted();
    };
    return trackerSettings;
}

}  // namespace vorsett
