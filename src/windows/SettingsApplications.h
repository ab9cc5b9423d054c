#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "integrations/AppSupport.h"
#include "inventory/TrackerIntegrations.h"
#include "platform/RunningApplication.h"
#include "settings/AppSettings.h"
#include "switching/SwitchSession.h"

namespace vorsett {

// The panes of the settings window, in the order of its pane selector.
enum class SettingsPane { general, keyboard, appearance, apps };

inline constexpr std::array<SettingsPane, 4> allSettingsPanes{
    SettingsPane::general, SettingsPane::keyboard, SettingsPane::appearance, SettingsPane::apps};

std::string_view rawValue(SettingsPane pane);
// The pane named exactly `raw` (case-sensitive); nothing for any other text.
std::optional<SettingsPane> settingsPaneFromRawValue(std::string_view raw);

// Why the Discord server icon switch is off, or that it can be used. Each raw
// value but the last is the text key of the reason shown under the switch.
enum class DiscordServerIconStatus {
    splitDisabled,
    needsScreenRecording,
    needsRelaunch,
    checking,
    unavailable,
    available,
};

std::string_view rawValue(DiscordServerIconStatus status);
std::optional<DiscordServerIconStatus> discordServerIconStatusFromRawValue(std::string_view raw);

// The first reason that applies: split by server off; no screen recording
// now; screen recording granted since launch (or a relaunch for it still
// pending), which needs a relaunch; otherwise what the integration reports.
DiscordServerIconStatus discordServerIconStatus(bool splitsByServer, bool screenRecordingGranted,
                                                bool screenRecordingGrantedAtLaunch,
                                                bool relaunchPending,
                                                DiscordServerIconAvailability availability);

// The running applications the settings offer: regular ones with a bundle
// identifier other than `ownBundleIdentifier`, one per identifier (the later
// one wins), by localized name in the file manager's order (numbers by value).
std::vector<RunningApplication> runningApplicationsForSettings(
    const std::vector<RunningApplication>& running, const std::string& ownBundleIdentifier);

// Sorts by name in the file manager's order, the order the lists keep.
void sortApplicationsByName(std::vector<AppSettings::CollapsedApplication>& applications);

// Applications whose stored grouping or tab presentation differs from the
// default, each as `recordOf` describes it, sorted by name.
std::vector<AppSettings::CollapsedApplication> customizedApplications(
    const AppSettings& settings,
    const std::function<AppSettings::CollapsedApplication(const std::string&)>& recordOf);

// The applications pane's list: each source in order replaces records of the
// earlier ones with the same bundle identifier (customised, running,
// supported and installed, application keys, added in the window), then the
// whole is sorted by name.
std::vector<AppSettings::CollapsedApplication> mergeApplicationSources(
    const std::vector<std::vector<AppSettings::CollapsedApplication>>& sources);

// The levels offered for an application: application and windows, and tabs
// for an application whose tabs the overlay lists now (`listsTabs`), one the
// switcher has tab rules of its own for, or one whose level is tabs already.
std::vector<ApplicationLevel> applicationLevelsOffered(const std::string& bundleIdentifier,
                                                       ApplicationLevel current, bool listsTabs);

// Whether the overlay lists tabs of this application among `windows` (the
// inventory's records): one of its windows holds tabs, counted as the overlay
// counts them for its rows cycle. On Linux these are the tabs an application
// publishes on the accessibility bus.
bool overlayListsTabsOf(const std::vector<WindowRecord>& windows,
                        const std::string& bundleIdentifier,
                        const SwitchSession::TabPresentationProvider& tabPresentation);

// The level an application's stored grouping and tab presentation make.
ApplicationLevel currentApplicationLevel(const AppSettings& settings,
                                         const std::string& bundleIdentifier);

// Stores `level`: grouped for application; separate windows with nested tabs
// for windows; separate windows with tabs as targets for tabs.
void applyApplicationLevel(AppSettings& settings,
                           const AppSettings::CollapsedApplication& application,
                           ApplicationLevel level);

// Finds where an application with this bundle identifier is installed.
using ApplicationLocator = std::function<std::optional<std::string>(const std::string&)>;

// The supported applications found installed: for each row of the table, in
// order, one record per identifier `locate` finds, named after the row.
std::vector<AppSettings::CollapsedApplication> installedSupportedApplications(
    const ApplicationLocator& locate);

// The supported-table row whose integration options the applications pane
// shows for this application: the first row listing it, with only the
// options that work on Linux, when that row is available, keeps an option
// and the application is installed.
std::optional<InstalledAppSupport> integrationSupport(
    const AppSettings::CollapsedApplication& application, const ApplicationLocator& locate);

// The title of the integration section: workspaces for Slack, servers for
// Discord, profiles for any other.
std::string_view integrationSectionTitleKey(const std::string& bundleIdentifier);

// An integration option's switch: its title and the setting it shows.
struct IntegrationOptionSwitch {
    std::string_view titleKey;
    std::string_view settingKey;
};
IntegrationOptionSwitch integrationOptionSwitch(AppSupport::Option option);

// The identifier the applications pane shows under an application's name:
// what the user knows it by on this system. That is the identifier its
// settings are kept under, but for a chat application the integrations key
// by an identifier of their own ("com.tinyspeck.slackmacgap"): it shows as
// the desktop entry it was found by ("com.slack.Slack"), where one is known.
std::string shownApplicationIdentifier(const AppSettings::CollapsedApplication& application);

// The application a chosen file stands for: on Linux an application is its
// desktop entry, identified by the entry's file name without ".desktop" (or
// the identifier the integrations know the program by) and named by its
// Name. Nothing for a file that is not an application's readable entry.
std::optional<AppSettings::CollapsedApplication> chosenApplicationRecord(
    const std::filesystem::path& file, std::string_view messagesLocale);

}  // namespace vorsett
