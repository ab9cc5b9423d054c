#include <algorithm>

#include "platform/Strings.h"
#include "switching/SwitchSession.h"

namespace vorsett {
namespace {

const char* const middleDot = " \u00B7 ";
const char* const pathSeparator = " \u203A ";

}  // namespace

std::optional<std::string> SwitchSession::scopeBundleIdentifier() const {
    switch (scope.kind) {
        case SwitchScope::Kind::application:
        case SwitchScope::Kind::profile:
            return scope.bundleIdentifier;
        case SwitchScope::Kind::window:
            if (auto found = windowsByIdentity.find(scope.window);
                found != windowsByIdentity.end()) {
                return found->second.applicationBundleIdentifier;
            }
            if (auto container = containersByIdentity.find(scope.window);
                container != containersByIdentity.end() && !container->second.roots.empty()) {
                return container->second.roots.front().applicationBundleIdentifier;
            }
            return std::nullopt;
        case SwitchScope::Kind::root:
            break;
    }
    return std::nullopt;
}

std::vector<WindowModel> SwitchSession::windowTargets() const {
    std::vector<WindowModel> result;
    for (const auto& target : targets) {
        if (const auto* window = targetWindow(target)) {
            result.push_back(*window);
        }
    }
    return result;
}

bool SwitchSession::isScoped() const {
    return !effectiveScope().isRoot();
}

bool SwitchSession::showsTree() const {
    return groupedScopeSnapshot && groupedScopeSnapshot->scope == effectiveScope() &&
           groupedScopeSnapshot->showsTree;
}

int SwitchSession::scopeWindowCount() const {
    const SwitchScope current = effectiveScope();
    switch (current.kind) {
        case SwitchScope::Kind::window:
            return 1;
        case SwitchScope::Kind::application:
        case SwitchScope::Kind::profile:
            return static_cast<int>(
                containers(current).value_or(std::vector<PhysicalContainer>()).size());
        case SwitchScope::Kind::root:
            break;
    }
    return 0;
}

std::optional<ApplicationWindowCounts> SwitchSession::scopeWindowCounts() const {
    const SwitchScope current = effectiveScope();
    switch (current.kind) {
        case SwitchScope::Kind::window: {
            const auto found = containersByIdentity.find(current.window);
            if (found == containersByIdentity.end()) {
                return std::nullopt;
            }
            // One physical window, whatever its roots count as.
            ApplicationWindowCounts counts = applicationWindowCounts({found->second});
            counts.windowCount = 1;
            return counts;
        }
        case SwitchScope::Kind::application:
        case SwitchScope::Kind::profile:
            return applicationWindowCounts(
                containers(current).value_or(std::vector<PhysicalContainer>()));
        case SwitchScope::Kind::root:
            break;
    }
    return std::nullopt;
}

std::optional<IconHandle> SwitchSession::scopeIcon() const {
    const SwitchScope current = effectiveScope();
    switch (current.kind) {
        case SwitchScope::Kind::window:
            if (auto found = windowsByIdentity.find(current.window);
                found != windowsByIdentity.end()) {
                return found->second.applicationIcon;
            }
            if (auto container = containersByIdentity.find(current.window);
                container != containersByIdentity.end() && !container->second.roots.empty()) {
                return container->second.roots.front().applicationIcon;
            }
            return std::nullopt;
        case SwitchScope::Kind::application:
        case SwitchScope::Kind::profile: {
            const auto list = containers(current).value_or(std::vector<PhysicalContainer>());
            if (list.empty() || list.front().roots.empty()) {
                return std::nullopt;
            }
            return list.front().roots.front().applicationIcon;
        }
        case SwitchScope::Kind::root:
            break;
    }
    return std::nullopt;
}

bool SwitchSession::highlightedApplicationHasTabs() const {
    const auto highlighted = highlightedTarget();
    const auto bundle = highlighted ? targetBundleIdentifier(*highlighted) : std::nullopt;
    if (!bundle) {
        return false;
    }
    const auto counts = applicationCountsByBundleIdentifier.find(*bundle);
    return counts != applicationCountsByBundleIdentifier.end() && counts->second.tabCount > 0;
}

std::optional<AppSettings::ApplicationLevel> SwitchSession::highlightedApplicationLevel() const {
    const auto highlighted = highlightedTarget();
    const auto bundle = highlighted ? targetBundleIdentifier(*highlighted) : std::nullopt;
    if (!bundle) {
        return std::nullopt;
    }
    if (collapsedBundleIdentifiers.contains(*bundle)) {
        return AppSettings::ApplicationLevel::application;
    }
    if (tabPresentationFor(*bundle) == AppSettings::EligibleWindowTabPresentation::nested) {
        return AppSettings::ApplicationLevel::windows;
    }
    return highlightedApplicationHasTabs() ? AppSettings::ApplicationLevel::tabs
                                           : AppSettings::ApplicationLevel::windows;
}

bool SwitchSession::highlightedRootTargetHasBundle() const {
    if (!scope.isRoot() || isSearching) {
        return false;
    }
    const auto highlighted = highlightedTarget();
    return highlighted && targetBundleIdentifier(*highlighted).has_value();
}

std::vector<std::pair<SwitchTargetIdentity, SwitchRailTargetKey>> SwitchSession::railTargetKeys()
    const {
    std::vector<std::pair<SwitchTargetIdentity, SwitchRailTargetKey>> result;
    std::unordered_set<SwitchTargetIdentity> seen;
    for (const auto& target : rootTargets()) {
        SwitchTargetIdentity identity = targetIdentity(target);
        if (!seen.insert(identity).second) {
            continue;
        }
        std::optional<RootGroupKey> key;
        if (const auto* window = targetWindow(target)) {
            key = collapsedGroupKey(*window);
        }
        result.emplace_back(identity,
                            key ? SwitchRailTargetKey::group(key->bundleIdentifier, key->profileKey)
                                : SwitchRailTargetKey::forTarget(identity));
    }
    return result;
}

RootGroupKey SwitchSession::rootGroupKey(const WindowModel& window) const {
    RootGroupKey key{applicationKey(window), std::nullopt};
    const SwitchScope current = effectiveScope();
    if (current.kind == SwitchScope::Kind::profile &&
        current.bundleIdentifier == key.bundleIdentifier) {
        key.profileKey = current.profileKey;
    } else if (current.kind == SwitchScope::Kind::window) {
        for (auto entry = scopeHistory.rbegin(); entry != scopeHistory.rend(); ++entry) {
            if (entry->scope.kind == SwitchScope::Kind::profile) {
                if (entry->scope.bundleIdentifier == key.bundleIdentifier) {
                    key.profileKey = entry->scope.profileKey;
                }
                break;
            }
        }
    }
    return key;
}

std::optional<int> SwitchSession::windowOrdinal(const WindowIdentity& identity) const {
    const auto container = containersByIdentity.find(identity);
    if (container == containersByIdentity.end()) {
        return std::nullopt;
    }
    const WindowModel* first = !container->second.roots.empty() ? &container->second.roots.front()
                               : !container->second.explicitTabs.empty()
                                   ? &container->second.explicitTabs.front()
                                   : nullptr;
    if (first == nullptr) {
        return std::nullopt;
    }
    const auto group = windowOrdinalsByScope.find(rootGroupKey(*first));
    if (group == windowOrdinalsByScope.end()) {
        return std::nullopt;
    }
    const auto ordinal = group->second.find(identity);
    if (ordinal == group->second.end()) {
        return std::nullopt;
    }
    return ordinal->second;
}

std::optional<TabPresentation> SwitchSession::tabPresentation(const WindowModel& window) const {
    if (window.collapsedWindowCount > 1) {
        return std::nullopt;
    }
    const WindowIdentity container = containerIdentity(window);
    const auto found = containersByIdentity.find(container);
    if (found == containersByIdentity.end()) {
        return std::nullopt;
    }
    const PhysicalContainer& c = found->second;
    if (c.explicitTabs.empty() && (c.anyRootCountsAsSeparateWindow() || c.roots.size() < 2)) {
        return std::nullopt;
    }
    const auto tabs = c.tabs();
    const auto position = std::find_if(
        tabs.begin(), tabs.end(), [&](const auto& tab) { return tab.identity == window.identity; });
    if (position == tabs.end()) {
        return std::nullopt;
    }
    const auto ordinal = windowOrdinal(container);
    if (!ordinal) {
        return std::nullopt;
    }
    TabPresentation presentation;
    presentation.ordinal = *ordinal;
    presentation.position = static_cast<int>(position - tabs.begin()) + 1;
    presentation.count = static_cast<int>(tabs.size());
    const auto record = windowsByIdentity.find(window.identity);
    presentation.isInFront = record != windowsByIdentity.end() && record->second.isFrontTab;
    for (const auto& tab : tabs) {
        presentation.titles.push_back(tab.displayTitle());
    }
    return presentation;
}

std::string SwitchSession::windowSubtitle(const WindowModel& window) const {
    std::string application = window.applicationName;
    if (window.profile) {
        application += middleDot + window.profile->name;
    }
    if (isSearching && !showsTree()) {
        if (auto presentation = tabPresentation(window)) {
            return localizedFormat("window_ordinal", presentation->ordinal) + middleDot +
                   application;
        }
    }
    return application;
}

std::string SwitchSession::profileTitle(const std::string& bundleIdentifier,
                                        const std::string& key) const {
    const auto windows = rootWindowsOf(bundleIdentifier, key);
    if (windows.empty()) {
        return bundleIdentifier;
    }
    const WindowModel& first = windows.front();
    if (!key.empty() && first.profile) {
        return first.applicationName + middleDot + first.profile->name;
    }
    return first.applicationName;
}

std::string SwitchSession::applicationTitle(const std::string& bundleIdentifier) const {
    for (const auto& window : rootWindows) {
        if (window.applicationBundleIdentifier == bundleIdentifier) {
            return window.applicationName;
        }
    }
    return bundleIdentifier;
}

std::vector<std::string> SwitchSession::windowScopePath(const WindowIdentity& identity) const {
    const WindowModel* record = nullptr;
    if (auto found = windowsByIdentity.find(identity); found != windowsByIdentity.end()) {
        record = &found->second;
    } else if (auto container = containersByIdentity.find(identity);
               container != containersByIdentity.end() && !container->second.roots.empty()) {
        record = &container->second.roots.front();
    }
    if (record == nullptr) {
        return {};
    }
    std::string first = record->applicationName;
    for (auto entry = scopeHistory.rbegin(); entry != scopeHistory.rend(); ++entry) {
        if (entry->scope.kind == SwitchScope::Kind::profile) {
            if (record->applicationBundleIdentifier == entry->scope.bundleIdentifier) {
                first = profileTitle(entry->scope.bundleIdentifier, entry->scope.profileKey);
            }
            break;
        }
    }
    const int ordinal = windowOrdinal(containerIdentity(*record)).value_or(1);
    return {first, localizedFormat("window_ordinal", ordinal)};
}

std::vector<std::string> SwitchSession::scopePath() const {
    switch (scope.kind) {
        case SwitchScope::Kind::application:
            return {applicationTitle(scope.bundleIdentifier)};
        case SwitchScope::Kind::profile:
            return {profileTitle(scope.bundleIdentifier, scope.profileKey)};
        case SwitchScope::Kind::window:
            return windowScopePath(scope.window);
        case SwitchScope::Kind::root:
            break;
    }
    return {};
}

std::optional<std::string> SwitchSession::searchDomainPath() const {
    switch (searchDomain.kind) {
        case SearchDomain::Kind::global:
            return std::nullopt;
        case SearchDomain::Kind::application:
            return applicationTitle(searchDomain.bundleIdentifier);
        case SearchDomain::Kind::profile:
            return profileTitle(searchDomain.bundleIdentifier, searchDomain.profileKey);
        case SearchDomain::Kind::window:
            break;
    }
    const WindowModel* record = nullptr;
    for (const auto& window : rootWindows) {
        if (window.identity == searchDomain.window) {
            record = &window;
            break;
        }
    }
    if (record == nullptr) {
        if (auto container = containersByIdentity.find(searchDomain.window);
            container != containersByIdentity.end() && !container->second.roots.empty()) {
            record = &container->second.roots.front();
        }
    }
    if (record == nullptr) {
        return std::nullopt;
    }
    const auto parts = windowScopePath(record->identity);
    std::string joined;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        joined += (i == 0 ? "" : pathSeparator) + parts[i];
    }
    return joined;
}

}  // namespace vorsett
