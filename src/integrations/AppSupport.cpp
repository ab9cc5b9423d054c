#include "integrations/AppSupport.h"

#include <algorithm>

namespace vorsett {

const std::vector<AppSupport>& supportedApplications() {
    using Availability = AppSupport::Availability;
    using Option = AppSupport::Option;
    // A function-local static is initialised exactly once, even when several threads ask
    // at the same time.
    static const std::vector<AppSupport> table{
        {"Discord",
         {"com.hnc.Discord"},
         "supported_app_discord",
         Availability::available,
         {Option::splitByServer, Option::showServerIcons}},
        {"Slack",
         {"com.tinyspeck.slackmacgap"},
         "supported_app_slack",
         Availability::available,
         {Option::splitByWorkspace, Option::showWorkspaceIcons}},
        {"Finder", {"com.apple.finder"}, "supported_app_finder", Availability::available, {}},
        {"Terminal", {"com.apple.Terminal"}, "supported_app_terminal", Availability::available, {}},
        {"iTerm2", {"com.googlecode.iterm2"}, "supported_app_iterm", Availability::available, {}},
        {"Fork", {"com.DanPristupov.Fork"}, "supported_app_fork", Availability::available, {}},
        {"IntelliJ IDEA",
         {"com.jetbrains.intellij", "com.jetbrains.intellij.ce"},
         "supported_app_intellij",
         Availability::available,
         {}},
        {"Safari",
         {"com.apple.Safari"},
         "supported_app_safari",
         Availability::available,
         {Option::splitByProfile, Option::showProfileIcons}},
        {"Google Chrome",
         {"com.google.Chrome"},
         "supported_app_chrome",
         Availability::comingSoon,
         {}},
    };
    return table;
}

std::optional<AppSupport> supportedApplication(std::string_view bundleIdentifier) {
    for (const AppSupport& row : supportedApplications()) {
        if (std::find(row.bundleIdentifiers.begin(), row.bundleIdentifiers.end(),
                      bundleIdentifier) != row.bundleIdentifiers.end()) {
            return row;
        }
    }
    return std::nullopt;
}

bool worksOnLinux(AppSupport::Option option) {
    switch (option) {
        case AppSupport::Option::splitByProfile:
        case AppSupport::Option::showProfileIcons:
            return false;
        case AppSupport::Option::splitByWorkspace:
        case AppSupport::Option::splitByServer:
        case AppSupport::Option::showServerIcons:
        case AppSupport::Option::showWorkspaceIcons:
            return true;
    }
    return false;
}

}  // namespace vorsett
