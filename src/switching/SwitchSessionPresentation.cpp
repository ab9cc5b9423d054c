#include <algorithm>

#include "platform/Strings.h"
#include "switching/SwitchSession.h"

namespace vorsett {
namespace {

const char* const middleDot = " \u00B7 ";
const char* const pathSeparator = " \u203A ";

}  // namespace

std::optional<std::string> SwitchSession::scopeBundleIdentifier() const {
    switch (scope_.kind) {
        case SwitchScope::Kind::application:
        case SwitchScope::Kind::profile:
            return scope_.bundleIdentifier;
        case SwitchScope::Kind::window:
            if (const WindowRecord* found = indexes().window(scope_.window)) {
                return (*found)->applicationBundleIdentifier;
            }
            if (const auto* container = indexes().container(scope_.window);
                container != nullptr && !container->roots().empty()) {
                return container->roots().front()->applicationBundleIdentifier;
            }
            return std::nullopt;
        case SwitchScope::Kind::root:
            break;
    }
    return std::nullopt;
}

std::vector<WindowRecord> SwitchSession::windowTargets() const {
    std::vector<WindowRecord> result;
    for (const auto& target : rows_.targets) {
        if (const auto* window = std::get_if<WindowRecord>(&target)) {
            result.push_back(*window);
        }
    }
    return result;
}

bool SwitchSession::isScoped() const {
    return !effectiveScope().isRoot();
}

bool SwitchSession::showsTree() const {
    return groupedScopeSnapshot_ && groupedScopeSnapshot_->scope == effectiveScope() &&
           groupedScopeSnapshot_->showsTree;
}

int SwitchSession::scopeWindowCount() const {
    const SwitchScope current = effectiveScope();
    switch (current.kind) {
        case SwitchScope::Kind::window:
            return 1;
        case SwitchScope::Kind::application:
        case SwitchScope::Kind::profile:
            return static_cast<int>(
                containers(current).value_or(std::vector<const PhysicalContainer*>()).size());
        case SwitchScope::Kind::root:
            break;
    }
    return 0;
}

std::optional<ApplicationWindowCounts> SwitchSession::scopeWindowCounts() const {
    const SwitchScope current = effectiveScope();
    switch (current.kind) {
        case SwitchScope::Kind::window: {
            const auto* found = indexes().container(current.window);
            if (found == nullptr) {
                return std::nullopt;
            }
            // One physical window, whatever its roots count as.
            ApplicationWindowCounts counts = applicationWindowCounts({found});
            counts.windowCount = 1;
            return counts;
        }
        case SwitchScope::Kind::application:
        case SwitchScope::Kind::profile:
            return applicationWindowCounts(
                containers(current).value_or(std::vector<const PhysicalContainer*>()));
        case SwitchScope::Kind::root:
            break;
    }
    return std::nullopt;
}

std::optional<IconHandle> SwitchSession::scopeIcon() const {
    const SwitchScope current = effectiveScope();
    switch (current.kind) {
        case SwitchScope::Kind::window:
            if (const WindowRecord* found = indexes().window(current.window)) {
                return (*found)->applicationIcon;
            }
            if (const auto* container = indexes().container(current.window);
                container != nullptr && !container->roots().empty()) {
                return container->roots().front()->applicationIcon;
            }
            return std::nullopt;
        case SwitchScope::Kind::application:
        case SwitchScope::Kind::profile: {
            const auto list = containers(current).value_or(std::vector<const PhysicalContainer*>());
            if (list.empty() || list.front()->roots().empty()) {
                return std::nullopt;
            }
            return list.front()->roots().front()->applicationIcon;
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
    const auto& all = applicationCountsByBundleIdentifier();
    const auto counts = all.find(*bundle);
    return counts != all.end() && counts->second.tabCount > 0;
}

std::optional<ApplicationLevel> SwitchSession::highlightedApplicationLevel() const {
    const auto highlighted = highlightedTarget();
    const auto bundle = highlighted ? targetBundleIdentifier(*highlighted) : std::nullopt;
    if (!bundle) {
        return std::nullopt;
    }
    if (indexes().grouping().collapsedBundleIdentifiers.contains(*bundle)) {
        return ApplicationLevel::application;
    }
    if (tabPresentationFor(*bundle) == EligibleWindowTabPresentation::nested) {
        return ApplicationLevel::windows;
    }
    return highlightedApplicationHasTabs() ? ApplicationLevel::tabs : ApplicationLevel::windows;
}

bool SwitchSession::highlightedRootTargetHasBundle() const {
    if (!scope_.isRoot() || isSearching_) {
        return false;
    }
    const auto highlighted = highlightedTarget();
    return highlighted && targetBundleIdentifier(*highlighted).has_value();
}

std::vector<std::pair<SwitchTargetIdentity, SwitchRailTargetKey>> SwitchSession::railTargetKeys()
    const {
    std::vector<std::pair<SwitchTargetIdentity, SwitchRailTargetKey>> result;
    TargetIdentitySet seen;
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
        for (auto entry = scopeHistory_.rbegin(); entry != scopeHistory_.rend(); ++entry) {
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
    const auto* container = indexes().container(identity);
    const WindowModel* first = container ? container->firstWindow() : nullptr;
    if (first == nullptr) {
        return std::nullopt;
    }
    return ordinals_.ordinal(rootGroupKey(*first), identity);
}

std::optional<TabPresentation> SwitchSession::tabPresentation(const WindowModel& window) const {
    if (window.collapsedWindowCount > 1) {
        return std::nullopt;
    }
    const WindowIdentity container = containerIdentityOf(window);
    const auto* c = indexes().container(container);
    if (c == nullptr) {
        return std::nullopt;
    }
    if (c->explicitTabs().empty() &&
        (c->anyRootCountsAsSeparateWindow() || c->roots().size() < 2)) {
        return std::nullopt;
    }
    const auto& tabs = c->tabs();
    const auto position = std::find_if(tabs.begin(), tabs.end(), [&](const auto& tab) {
        return tab->identity == window.identity;
    });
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
    const WindowRecord* record = indexes().window(window.identity);
    presentation.isInFront = record != nullptr && (*record)->isFrontTab;
    for (const auto& tab : tabs) {
        presentation.titles.push_back(tab->displayTitle());
    }
    return presentation;
}

std::string SwitchSession::windowSubtitle(const WindowModel& window) const {
    std::string application = window.applicationName;
    if (window.profile) {
        application += middleDot + window.profile->name;
    }
    if (isSearching_ && !showsTree()) {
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
    const WindowModel& first = *windows.front();
    if (!key.empty() && first.profile) {
        return first.applicationName + middleDot + first.profile->name;
    }
    return first.applicationName;
}

std::string SwitchSession::applicationTitle(const std::string& bundleIdentifier) const {
    for (const auto& window : indexes().rootWindows()) {
        if (window->applicationBundleIdentifier == bundleIdentifier) {
            return window->applicationName;
        }
    }
    return bundleIdentifier;
}

std::vector<std::string> SwitchSession::windowScopePath(const WindowIdentity& identity) const {
    const WindowModel* record = nullptr;
    if (const WindowRecord* found = indexes().window(identity)) {
        record = found->get();
    } else if (const auto* container = indexes().container(identity);
               container != nullptr && !container->roots().empty()) {
        record = container->roots().front().get();
    }
    if (record == nullptr) {
        return {};
    }
    std::string first = record->applicationName;
    for (auto entry = scopeHistory_.rbegin(); entry != scopeHistory_.rend(); ++entry) {
        if (entry->scope.kind == SwitchScope::Kind::profile) {
            if (record->applicationBundleIdentifier == entry->scope.bundleIdentifier) {
                first = profileTitle(entry->scope.bundleIdentifier, entry->scope.profileKey);
            }
            break;
        }
    }
    const int ordinal = windowOrdinal(containerIdentityOf(*record)).value_or(1);
    return {first, localizedFormat("window_ordinal", ordinal)};
}

std::vector<std::string> SwitchSession::scopePath() const {
    switch (scope_.kind) {
        case SwitchScope::Kind::application:
            return {applicationTitle(scope_.bundleIdentifier)};
        case SwitchScope::Kind::profile:
            return {profileTitle(scope_.bundleIdentifier, scope_.profileKey)};
        case SwitchScope::Kind::window:
            return windowScopePath(scope_.window);
        case SwitchScope::Kind::root:
            break;
    }
    return {};
}

std::optional<std::string> SwitchSession::searchDomainPath() const {
    switch (searchDomain_.kind) {
        case SearchDomain::Kind::global:
            return std::nullopt;
        case SearchDomain::Kind::application:
            return applicationTitle(searchDomain_.bundleIdentifier);
        case SearchDomain::Kind::profile:
            return profileTitle(searchDomain_.bundleIdentifier, searchDomain_.profileKey);
        case SearchDomain::Kind::window:
            break;
    }
    const WindowModel* record = nullptr;
    for (const auto& window : indexes().rootWindows()) {
        if (window->identity == searchDomain_.window) {
            record = window.get();
            break;
        }
    }
    if (record == nullptr) {
        if (const auto* container = indexes().container(searchDomain_.window);
            container != nullptr && !container->roots().empty()) {
            record = container->roots().front().get();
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
