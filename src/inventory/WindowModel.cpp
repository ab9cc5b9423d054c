#include "inventory/WindowModel.h"

#include "platform/Installed.h"
#include "platform/Strings.h"
#include "platform/Workspace.h"

namespace vorsett {

std::string WindowModel::displayTitle() const {
    if (collapsedWindowCount < 2) {
        if (title.empty()) {
            return applicationName;
        }
        // Some applications publish the text of a missing title object instead of a title.
        if (title == "(null)") {
            return localizedString("window_title_unreadable");
        }
        return title;
    }
    return collapsedGroupTitle ? *collapsedGroupTitle : applicationName;
}

void WindowModel::fillBundleIdentifier() {
    if (applicationBundleIdentifier) {
        return;
    }
    std::optional<RunningApplication> application =
        Installed<Workspace>::get().runningApplication(identity.processIdentifier);
    if (application && !application->isTerminated) {
        applicationBundleIdentifier = application->bundleIdentifier;
    }
}

WindowModel WindowModel::withTitle(std::string newTitle,
                                   std::optional<WindowProfile> newProfile) const {
    WindowModel copy = *this;
    copy.title = std::move(newTitle);
    copy.profile = std::move(newProfile);
    copy.fillBundleIdentifier();
    return copy;
}

bool WindowModel::isDiscord() const {
    return applicationBundleIdentifier == std::optional<std::string>(discordBundleIdentifier);
}

bool WindowModel::isDiscordServerEntry() const {
    return isDiscord() && destinationKind == WindowDestinationKind::windowLevelDestination &&
           countsAsSeparateWindow;
}

std::optional<WindowIdentity> WindowModel::tabHostIdentity() const {
    return containerIdentity ? containerIdentity : parentIdentity;
}

WindowIdentity WindowModel::hostIdentity() const {
    return tabHostIdentity().value_or(identity);
}

bool WindowModel::isTabBarTab() const {
    return accessibilityActionElement.has_value() && !activatesThroughMenuItem &&
           !isDiscordServerEntry();
}

std::optional<WindowModel> WindowModel::hostWindowModel() const {
    std::optional<WindowIdentity> hostIdentity = tabHostIdentity();
    if (!hostIdentity) {
        return std::nullopt;
    }
    WindowModel host;
    host.identity = *hostIdentity;
    host.accessibilityElement = accessibilityElement;
    host.captureWindowIdentifier = host.identity.windowIdentifier;
    host.title = containerTitle ? *containerTitle : applicationName;
    host.applicationName = applicationName;
    host.applicationBundleIdentifier = applicationBundleIdentifier;
    host.applicationIcon = applicationIcon;
    host.frame = frame;
    host.state = state;
    host.collapsedWindowCount = 1;
    host.destinationKind = WindowDestinationKind::window;
    host.allowsPreviewCapture = true;
    host.profile = profile;
    host.fillBundleIdentifier();
    return host;
}

WindowModel WindowModel::makeCollapsedWindowModel(int64_t count,
                                                  std::optional<std::string> groupTitle,
                                                  std::optional<WindowState> groupState) const {
    WindowModel copy = *this;
    copy.collapsedWindowCount = count;
    // A group without a title of its own stands for the application, not for one profile.
    if (!groupTitle) {
        copy.profile.reset();
    }
    copy.collapsedGroupTitle = std::move(groupTitle);
    if (groupState) {
        copy.state = *groupState;
    }
    copy.workspaceIcon.reset();
    copy.fillBundleIdentifier();
    return copy;
}

WindowModel WindowModel::withCaptureWindowIdentifier(uint32_t windowIdentifier,
                                                     bool frontTab) const {
    WindowModel copy = *this;
    copy.isFrontTab = frontTab;
    copy.captureWindowIdentifier = windowIdentifier;
    copy.fillBundleIdentifier();
    return copy;
}

WindowModel WindowModel::withState(WindowState newState) const {
    WindowModel copy = *this;
    copy.state = newState;
    copy.fillBundleIdentifier();
    return copy;
}

}  // namespace vorsett
