#include "platform/IntegrationApplicationIdentifiers.h"

#include <array>
#include <utility>

namespace vorsett {

std::optional<std::string> integrationBundleIdentifier(std::string_view desktopEntryOrClass) {
    // Desktop entry identifiers of the distribution and Flatpak packages, and the class and
    // instance names the clients set on their windows.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> table{{
        {"slack", "com.tinyspeck.slackmacgap"},
        {"Slack", "com.tinyspeck.slackmacgap"},
        {"com.slack.Slack", "com.tinyspeck.slackmacgap"},
        {"discord", "com.hnc.Discord"},
        {"Discord", "com.hnc.Discord"},
        {"com.discordapp.Discord", "com.hnc.Discord"},
        {"discord-canary", "com.hnc.Discord"},
    }};
    for (const auto& [name, identifier] : table) {
        if (name == desktopEntryOrClass) {
            return std::string(identifier);
        }
    }
    return std::nullopt;
}

}  // namespace vorsett
