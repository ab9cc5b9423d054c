#include "windows/SettingsApplications.h"

#include <algorithm>
#include <map>
#include <set>

#include "inventory/TabDiscovery.h"
#include "platform/DesktopEntry.h"
#include "platform/IntegrationApplicationIdentifiers.h"
#include "platform/Text.h"

namespace vorsett {

namespace {

constexpr std::array<std::string_view, 4> paneRawValues{"general", "keyboard", "appearance",
                                                        "apps"};

constexpr std::array<std::string_view, 6> discordStatusRawValues{
    "discord_server_icons_requires_split",    "discord_server_icons_requires_screen_recording",
    "discord_server_icons_requires_relaunch", "discord_server_icons_checking",
    "discord_server_icons_unavailable",       "available",
};

}  // namespace

std::string_view rawValue(SettingsPane pane) {
    return paneRawValues[static_cast<std::size_t>(pane)];
}

std::optional<SettingsPane> settingsPaneFromRawValue(std::string_view raw) {
    for (std::size_t index = 0; index < paneRawValues.size(); ++index) {
        if (paneRawValues[index] == raw) {
            return static_cast<SettingsPane>(index);
        }
    }
    return std::nullopt;
}

std::string_view rawValue(DiscordServerIconStatus status) {
    return discordStatusRawValues[static_cast<std::size_t>(status)];
}

std::optional<DiscordServerIconStatus> discordServerIconStatusFromRawValue(std::string_view raw) {
    for (std::size_t index = 0; index < discordStatusRawValues.size(); ++index) {
        if (discordStatusRawValues[index] == raw) {
            return static_cast<DiscordServerIconStatus>(index);
        }
    }
    return std::nullopt;
}

DiscordServerIconStatus discordServerIconStatus(bool splitsByServer, bool screenRecordingGranted,
                                                bool screenRecordingGrantedAtLaunch,
                                                bool relaunchPending,
                                                DiscordServerIconAvailability availability) {
    if (!splitsByServer) {
        return DiscordServerIconStatus::splitDisabled;
    }
    if (!screenRecordingGranted) {
        return DiscordServerIconStatus::needsScreenRecording;
    }
    // Capture only works in a process that had the permission when it started.
    if (!screenRecordingGrantedAtLaunch || relaunchPending) {
        return DiscordServerIconStatus::needsRelaunch;
    }
    switch (availability) {
        case DiscordServerIconAvailability::checking:
            return DiscordServerIconStatus::checking;
        case DiscordServerIconAvailability::available:
            return DiscordServerIconStatus::available;
        case DiscordServerIconAvailability::unavailable:
            return DiscordServerIconStatus::unavailable;
    }
    return DiscordServerIconStatus::unavailable;
}

std::vector<RunningApplication> runningApplicationsForSettings(
    const std::vector<RunningApplication>& running, const std::string& ownBundleIdentifier) {
    std::vector<RunningApplication> kept;
    std::map<std::string, std::size_t> indexByIdentifier;
    for (const RunningApplication& application : running) {
        if (application.activationPolicy != ActivationPolicy::regular ||
            !application.bundleIdentifier ||
            (!ownBundleIdentifier.empty() &&
             *application.bundleIdentifier == ownBundleIdentifier)) {
            continue;
        }
        auto [found, inserted] =
            indexByIdentifier.try_emplace(*application.bundleIdentifier, kept.size());
        if (inserted) {
            kept.push_back(application);
        } else {
            kept[found->second] = application;
        }
    }
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
        return localizedStandardLess(a.localizedName.value_or(""), b.localizedName.value_or(""));
    });
    return kept;
}

void sortApplicationsByName(std::vector<AppSettings::CollapsedApplication>& applications) {
    std::stable_sort(applications.begin(), applications.end(), [](const auto& a, const auto& b) {
        return localizedStandardLess(a.name, b.name);
    });
}

std::vector<AppSettings::CollapsedApplication> customizedApplications(
    const AppSettings& settings,
    const std::function<AppSettings::CollapsedApplication(const std::string&)>& recordOf) {
    std::set<std::string> identifiers;
    for (const auto& application : settings.collapsedApplications()) {
        identifiers.insert(application.bundleIdentifier);
    }
    const auto preferences = settings.applicationPreferences();
    for (const auto& [identifier, preference] : preferences) {
        identifiers.insert(identifier);
    }
    const std::set<std::string> grouped = settings.groupedApplicationBundleIdentifiers();
    std::vector<AppSettings::CollapsedApplication> result;
    for (const std::string& identifier : identifiers) {
        auto preference = preferences.find(identifier);
        const bool isGrouped =
            grouped.count(identifier) != 0 ||
            (preference != preferences.end() &&
             preference->second.applicationGrouping == AppSettings::ApplicationGrouping::grouped);
        const auto defaultPresentation =
            AppSettings::defaultEligibleWindowTabPresentation(identifier);
        const auto presentation =
            preference != preferences.end() && preference->second.eligibleWindowTabPresentation
                ? *preference->second.eligibleWindowTabPresentation
                : defaultPresentation;
        if (!isGrouped && presentation == defaultPresentation) {
            continue;
        }
        result.push_back(recordOf(identifier));
    }
    sortApplicationsByName(result);
    return result;
}

std::vector<AppSettings::CollapsedApplication> mergeApplicationSources(
    const std::vector<std::vector<AppSettings::CollapsedApplication>>& sources) {
    std::map<std::string, AppSettings::CollapsedApplication> merged;
    for (const auto& source : sources) {
        for (const auto& record : source) {
            merged.insert_or_assign(record.bundleIdentifier, record);
        }
    }
    std::vector<AppSettings::CollapsedApplication> result;
    for (auto& [identifier, record] : merged) {
        result.push_back(std::move(record));
    }
    // Equal names keep bundle-identifier order, so the list never depends on
    // the order of the sources.
    sortApplicationsByName(result);
    return result;
}

std::vector<ApplicationLevel> applicationLevelsOffered(const std::string& bundleIdentifier,
                                                       ApplicationLevel current, bool listsTabs) {
    std::vector<ApplicationLevel> levels{ApplicationLevel::application, ApplicationLevel::windows};
    if (listsTabs || supportedTabApplicationKind(bundleIdentifier) != TabApplicationKind::other ||
        current == ApplicationLevel::tabs) {
        levels.push_back(ApplicationLevel::tabs);
    }
    return levels;
}

bool overlayListsTabsOf(const std::vector<WindowRecord>& windows,
                        const std::string& bundleIdentifier,
                        const SwitchSession::TabPresentationProvider& tabPresentation) {
    // The application's windows alone make the same physical windows, so a
    // session of them counts its tabs as the overlay's session does.
    SwitchSession::Inputs inputs;
    for (const WindowRecord& window : windows) {
        if (window && window->applicationBundleIdentifier == bundleIdentifier) {
            inputs.windows.push_back(window);
        }
    }
    inputs.tabPresentationProvider = tabPresentation;
    const std::optional<SwitchSession> session = SwitchSession::make(std::move(inputs));
    if (!session) {
        return false;
    }
    const auto& counts = session->applicationCountsByBundleIdentifier();
    const auto found = counts.find(bundleIdentifier);
    return found != counts.end() && found->second.tabCount > 0;
}

ApplicationLevel currentApplicationLevel(const AppSettings& settings,
                                         const std::string& bundleIdentifier) {
    return AppSettings::applicationLevel(settings.isApplicationGrouped(bundleIdentifier),
                                         settings.eligibleWindowTabPresentation(bundleIdentifier));
}

void applyApplicationLevel(AppSettings& settings,
                           const AppSettings::CollapsedApplication& application,
                           ApplicationLevel level) {
    if (level == ApplicationLevel::application) {
        // The tab presentation is kept for when the application is split again.
        settings.setApplicationGrouped(application, true);
        return;
    }
    settings.setApplicationGrouped(application, false);
    settings.setEligibleWindowTabPresentation(level == ApplicationLevel::windows
                                                  ? EligibleWindowTabPresentation::nested
                                                  : EligibleWindowTabPresentation::separate,
                                              application.bundleIdentifier);
}

std::vector<AppSettings::CollapsedApplication> installedSupportedApplications(
    const ApplicationLocator& locate) {
    std::vector<AppSettings::CollapsedApplication> found;
    if (!locate) {
        return found;
    }
    for (const AppSupport& row : supportedApplications()) {
        for (const std::string& identifier : row.bundleIdentifiers) {
            if (std::optional<std::string> path = locate(identifier)) {
                found.push_back({identifier, row.name, *path});
            }
        }
    }
    return found;
}

std::optional<InstalledAppSupport> integrationSupport(
    const AppSettings::CollapsedApplication& application, const ApplicationLocator& locate) {
    std::optional<AppSupport> row = supportedApplication(application.bundleIdentifier);
    if (!row || row->availability != AppSupport::Availability::available) {
        return std::nullopt;
    }
    std::erase_if(row->options, [](AppSupport::Option option) { return !worksOnLinux(option); });
    if (row->options.empty() || !locate || !locate(application.bundleIdentifier)) {
        return std::nullopt;
    }
    return InstalledAppSupport{*row, application.bundleIdentifier,
                               application.path.value_or("/usr/share/applications")};
}

std::string_view integrationSectionTitleKey(const std::string& bundleIdentifier) {
    if (bundleIdentifier == "com.tinyspeck.slackmacgap") {
        return "settings_workspace_support";
    }
    if (bundleIdentifier == "com.hnc.Discord") {
        return "settings_server_support";
    }
    return "settings_profile_support";
}

IntegrationOptionSwitch integrationOptionSwitch(AppSupport::Option option) {
    using Option = AppSupport::Option;
    using Key = AppSettings::Key;
    switch (option) {
        case Option::splitByWorkspace:
            return {"split_by_workspace", Key::splitsSlackByWorkspace};
        case Option::splitByServer:
            return {"split_by_server", Key::splitsDiscordByServer};
        case Option::showServerIcons:
            return {"show_server_icons", Key::showsDiscordServerIcons};
        case Option::showWorkspaceIcons:
            return {"show_workspace_icons", Key::showsSlackWorkspaceIcons};
        case Option::splitByProfile:
            return {"split_by_profile", Key::splitsSafariByProfile};
        case Option::showProfileIcons:
            return {"show_profile_icons", Key::showsSafariProfileIcons};
    }
    return {"split_by_profile", Key::splitsSafariByProfile};
}

std::string shownApplicationIdentifier(const AppSettings::CollapsedApplication& application) {
    // Any other application is kept under its desktop entry's identifier
    // already (which, unlike the file's name, tells entries in subfolders
    // apart); only the integrations key theirs by an identifier of their own.
    if (application.path && !integrationDesktopEntries(application.bundleIdentifier).empty()) {
        const std::filesystem::path file(*application.path);
        if (file.extension() == ".desktop" && !file.stem().empty()) {
            return file.stem().string();
        }
    }
    return application.bundleIdentifier;
}

std::optional<AppSettings::CollapsedApplication> chosenApplicationRecord(
    const std::filesystem::path& file, std::string_view messagesLocale) {
    if (file.extension() != ".desktop") {
        return std::nullopt;
    }
    std::optional<DesktopEntry> entry = DesktopEntry::read(file, messagesLocale);
    if (!entry || entry->type != "Application") {
        return std::nullopt;
    }
    const std::string desktopIdentifier = file.stem().string();
    if (desktopIdentifier.empty()) {
        return std::nullopt;
    }
    std::string identifier =
        integrationBundleIdentifier(desktopIdentifier).value_or(desktopIdentifier);
    std::string name = entry->name.empty() ? desktopIdentifier : entry->name;
    return AppSettings::CollapsedApplication{std::move(identifier), std::move(name), file.string()};
}

}  // namespace vorsett
