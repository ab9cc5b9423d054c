#include "platform/IntegrationApplicationIdentifiers.h"

#include <array>

namespace vorsett {

namespace {

struct KnownName {
    std::string_view name;
    std::string_view bundleIdentifier;
    // Whether a package installs a desktop entry of this name; the others are only the
    // class names the clients set on their windows.
    bool isDesktopEntry;
};

// The distribution packages' entries double as the instance names of the windows; Flatpak
// entries are named by the application's identifier, snap entries by snap and application.
// The IntelliJ editions install no package of a distribution: their own installer writes
// "jetbrains-idea" (and "-ce") entries, which are also the class of their windows.
constexpr std::array<KnownName, 17> knownNames{{
    {"slack", "com.tinyspeck.slackmacgap", true},
    {"com.slack.Slack", "com.tinyspeck.slackmacgap", true},
    {"slack_slack", "com.tinyspeck.slackmacgap", true},
    {"Slack", "com.tinyspeck.slackmacgap", false},
    {"discord", "com.hnc.Discord", true},
    {"com.discordapp.Discord", "com.hnc.Discord", true},
    {"discord_discord", "com.hnc.Discord", true},
    {"discord-ptb", "com.hnc.Discord", true},
    {"discord-canary", "com.hnc.Discord", true},
    {"com.discordapp.DiscordCanary", "com.hnc.Discord", true},
    {"Discord", "com.hnc.Discord", false},
    {"jetbrains-idea", "com.jetbrains.intellij", true},
    {"com.jetbrains.IntelliJ-IDEA-Ultimate", "com.jetbrains.intellij", true},
    {"intellij-idea-ultimate_intellij-idea-ultimate", "com.jetbrains.intellij", true},
    {"jetbrains-idea-ce", "com.jetbrains.intellij.ce", true},
    {"com.jetbrains.IntelliJ-IDEA-Community", "com.jetbrains.intellij.ce", true},
    {"intellij-idea-community_intellij-idea-community", "com.jetbrains.intellij.ce", true},
}};

}  // namespace

std::optional<std::string> integrationBundleIdentifier(std::string_view desktopEntryOrClass) {
    for (const KnownName& known : knownNames) {
        if (known.name == desktopEntryOrClass) {
            return std::string(known.bundleIdentifier);
        }
    }
    return std::nullopt;
}

std::vector<std::string> integrationDesktopEntries(std::string_view bundleIdentifier) {
    std::vector<std::string> entries;
    for (const KnownName& known : knownNames) {
        if (known.isDesktopEntry && known.bundleIdentifier == bundleIdentifier) {
            entries.emplace_back(known.name);
        }
    }
    return entries;
}

}  // namespace vorsett
