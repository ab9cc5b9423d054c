#include "support/SessionWindows.h"

namespace vorsett::test {

WindowModel window(std::int32_t pid, std::uint32_t number, std::string title,
                   std::string applicationName, std::optional<std::string> bundleIdentifier) {
    WindowModel model;
    model.identity = WindowIdentity{pid, number, std::nullopt};
    model.title = std::move(title);
    model.applicationName = std::move(applicationName);
    model.applicationBundleIdentifier = std::move(bundleIdentifier);
    return model;
}

WindowModel nestedTab(const WindowModel& host, std::uint64_t tabIdentifier, std::string title,
                      std::int64_t childOrder, bool isFrontTab) {
    WindowModel tab = host;
    tab.identity = WindowIdentity{host.identity.processIdentifier, host.identity.windowIdentifier,
                                  tabIdentifier};
    tab.title = std::move(title);
    tab.destinationKind = WindowDestinationKind::nestedTab;
    tab.parentIdentity = host.identity;
    tab.containerIdentity = host.identity;
    tab.containerTitle = host.title;
    tab.childOrder = childOrder;
    tab.isFrontTab = isFrontTab;
    return tab;
}

WindowModel nativeTab(const WindowModel& host, std::uint32_t number, std::string title,
                      std::int64_t childOrder) {
    WindowModel tab = host;
    tab.identity = WindowIdentity{host.identity.processIdentifier, number, std::nullopt};
    tab.title = std::move(title);
    tab.containerIdentity = host.identity;
    tab.childOrder = childOrder;
    return tab;
}

WindowModel withState(WindowModel window, WindowState state) {
    window.state = state;
    return window;
}

WindowModel withProfile(WindowModel window, std::string name, bool isPrivate) {
    window.profile = WindowProfile{std::move(name), std::nullopt, isPrivate};
    return window;
}

InstalledApplication runningApplication(std::string name, std::int32_t pid,
                                        std::optional<std::string> bundleIdentifier) {
    const std::string url = "/apps/" + name + ".desktop";
    return InstalledApplication(std::move(name), url, url, std::nullopt,
                                std::move(bundleIdentifier), pid, {});
}

std::vector<std::string> namesOf(const std::vector<InstalledApplication>& applications) {
    std::vector<std::string> result;
    for (const auto& application : applications) {
        result.push_back(application.name);
    }
    return result;
}

std::vector<std::string> titlesOf(const std::vector<SwitchTarget>& targets) {
    std::vector<std::string> titles;
    for (const auto& target : targets) {
        if (const auto* window = targetWindow(target)) {
            titles.push_back(window->displayTitle());
        } else {
            titles.push_back("[" + targetApplication(target)->application.name + "]");
        }
    }
    return titles;
}

SessionEnvironment::SessionEnvironment()
    : runtime_(std::make_shared<VirtualRuntime>()),
      installRuntime_(runtime_),
      desktop_(SimulatedDesktop::make(runtime_)),
      installation_(desktop_->install()) {}

std::optional<SwitchSession> makeSession(const std::vector<WindowModel>& windows,
                                         SessionOptions options) {
    SwitchSession::Inputs inputs;
    inputs.windows = makeWindowRecords(windows);
    inputs.runningApplications = std::move(options.running_);
    inputs.frontmostProcessIdentifier = options.frontmost_;
    inputs.direction = options.direction_;
    inputs.collapsedBundleIdentifiers = std::move(options.collapsed_);
    inputs.profileSplitBundleIdentifiers = std::move(options.profileSplit_);
    inputs.tabPresentationProvider = std::move(options.tabPresentation_);
    inputs.groupsTabsByWindowProvider = std::move(options.groupsTabsByWindow_);
    inputs.nonVisibleTargets = options.groupsNonVisibleTargets_
                                   ? SwitchSession::NonVisibleTargets::groupedLast
                                   : SwitchSession::NonVisibleTargets::mixedByRecency;
    inputs.applicationRecency = std::move(options.recency_);
    return SwitchSession::make(std::move(inputs));
}

}  // namespace vorsett::test
