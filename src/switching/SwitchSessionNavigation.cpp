#include <algorithm>

#include "switching/SwitchSession.h"

namespace vorsett {

std::optional<SwitchTarget> SwitchSession::highlightedTarget() const {
    const int index = isSearching ? selectedIndex : hoveredIndex.value_or(selectedIndex);
    if (index < 0 || index >= static_cast<int>(targets.size())) {
        return std::nullopt;
    }
    return targets[index];
}

std::optional<WindowModel> SwitchSession::currentWindow(const WindowModel& window) const {
    if (auto found = windowsByIdentity.find(window.identity); found != windowsByIdentity.end()) {
        return found->second;
    }
    if (auto container = containersByIdentity.find(window.identity);
        container != containersByIdentity.end() && !container->second.roots.empty()) {
        return container->second.roots.front().hostWindowModel();
    }
    return std::nullopt;
}

std::optional<SwitchTarget> SwitchSession::resolvedHighlightedTarget() const {
    auto target = highlightedTarget();
    if (target) {
        if (const auto* window = targetWindow(*target)) {
            if (auto fresh = currentWindow(*window)) {
                return SwitchTarget(std::move(*fresh));
            }
        }
    }
    return target;
}

std::optional<SwitchTargetIdentity> SwitchSession::rootTargetIdentity() const {
    if (railScopeRootGroupKey) {
        if (auto found = rootIdentitiesByGroupKey.find(*railScopeRootGroupKey);
            found != rootIdentitiesByGroupKey.end()) {
            return SwitchTargetIdentity::forWindow(found->second);
        }
        return std::nullopt;
    }
    for (const auto& snapshot : scopeHistory) {
        if (snapshot.scope.isRoot()) {
            return snapshot.selectedIdentity;
        }
    }
    return std::nullopt;
}

void SwitchSession::moveSelection(SwitchDirection direction) {
    const int n = static_cast<int>(targets.size());
    if (n == 0) {
        return;
    }
    hoveredIndex.reset();
    applicationKeyBundleIdentifier.reset();
    const int step = direction == SwitchDirection::forward ? 1 : -1;
    // A selection outside the list (nothing to point at) starts from row 0.
    const int from = selectedIndex >= 0 && selectedIndex < n ? selectedIndex : 0;
    selectedIndex = (from + step + n) % n;
}

bool SwitchSession::selectApplicationKeyTarget(const std::string& bundleIdentifier) {
    if (!scope.isRoot() || isSearching) {
        return false;
    }
    std::vector<int> matches;
    for (int i = 0; i < static_cast<int>(targets.size()); ++i) {
        if (targetBundleIdentifier(targets[i]) == bundleIdentifier) {
            matches.push_back(i);
        }
    }
    if (matches.empty()) {
        return false;
    }
    int chosen = matches.front();
    const bool cycling = applicationKeyBundleIdentifier == bundleIdentifier &&
                         std::find(matches.begin(), matches.end(), selectedIndex) != matches.end();
    if (cycling) {
        const auto next = std::upper_bound(matches.begin(), matches.end(), selectedIndex);
        chosen = next == matches.end() ? matches.front() : *next;
    } else if (currentTargetIdentity) {
        for (int match : matches) {
            if (!(targetIdentity(targets[match]) == *currentTargetIdentity)) {
                chosen = match;
                break;
            }
        }
    }
    hoveredIndex.reset();
    selectedIndex = chosen;
    applicationKeyBundleIdentifier = bundleIdentifier;
    return true;
}

bool SwitchSession::enterHighlightedScope() {
    if (isSearching || !scope.isRoot()) {
        return false;
    }
    const auto highlighted = highlightedTarget();
    const WindowModel* window = highlighted ? targetWindow(*highlighted) : nullptr;
    if (window == nullptr) {
        return false;
    }
    if (window->collapsedWindowCount >= 2 && window->applicationBundleIdentifier) {
        const auto key = collapsedGroupKey(*window);
        enterScope(
            key && key->profileKey
                ? SwitchScope::profile(*window->applicationBundleIdentifier, *key->profileKey)
                : SwitchScope::application(*window->applicationBundleIdentifier));
        return true;
    }
    if (!children(window->identity).empty()) {
        enterScope(SwitchScope::windowScope(window->identity));
        return true;
    }
    return false;
}

void SwitchSession::enterScope(const SwitchScope& newScope) {
    const auto highlighted = highlightedTarget();
    if (scope.isRoot()) {
        railScopeRootGroupKey.reset();
        if (highlighted) {
            if (const auto* window = targetWindow(*highlighted);
                window && window->collapsedWindowCount >= 2) {
                railScopeRootGroupKey = collapsedGroupKey(*window);
            }
        }
    }
    scopeHistory.push_back(ScopeSnapshot{
        scope, highlighted ? std::optional(targetIdentity(*highlighted)) : std::nullopt});
    scope = newScope;
    const std::optional<bool> groupsTabs =
        groupsTabsByWindowProvider ? groupsTabsByWindowProvider() : std::nullopt;
    if (groupsTabs.value_or(true)) {
        groupedScopeSnapshot = makeGroupedScopeSnapshot(newScope);
    } else {
        groupedScopeSnapshot.reset();
    }
    scopedSearch.reset();
    rebuildTargets(std::nullopt, std::nullopt, {});
}

std::vector<WindowModel> SwitchSession::children(const WindowIdentity& identity) const {
    if (auto found = childrenByParentIdentity.find(identity);
        found != childrenByParentIdentity.end() && !found->second.empty()) {
        return found->second;
    }
    if (auto container = containersByIdentity.find(identity);
        container != containersByIdentity.end() && container->second.holdsTabs()) {
        return container->second.tabs();
    }
    return {};
}

bool SwitchSession::leaveScope() {
    if (isSearching || scopeHistory.empty()) {
        return false;
    }
    const ScopeSnapshot snapshot = scopeHistory.back();
    scopeHistory.pop_back();
    scope = snapshot.scope;
    std::optional<SwitchTargetIdentity> preferred = snapshot.selectedIdentity;
    if (snapshot.scope.isRoot()) {
        if (auto root = rootTargetIdentity()) {
            preferred = root;
        }
    }
    rebuildTargets(preferred, std::nullopt, {});
    return true;
}

void SwitchSession::updateGrouping(std::set<std::string> collapsed,
                                   std::set<std::string> profileSplit) {
    const auto highlighted = highlightedTarget();
    collapsedBundleIdentifiers = std::move(collapsed);
    profileSplitBundleIdentifiers = std::move(profileSplit);
    rebuildIndexes();
    const bool leavesApplication =
        (scope.kind == SwitchScope::Kind::application &&
         !collapsedBundleIdentifiers.contains(scope.bundleIdentifier)) ||
        (scope.kind == SwitchScope::Kind::profile &&
         (!collapsedBundleIdentifiers.contains(scope.bundleIdentifier) ||
          !profileSplitBundleIdentifiers.contains(scope.bundleIdentifier)));
    if (leavesApplication) {
        scope = SwitchScope::root();
        scopeHistory.clear();
    }
    rebuildTargets(highlighted ? std::optional(targetIdentity(*highlighted)) : std::nullopt,
                   highlighted ? targetBundleIdentifier(*highlighted) : std::nullopt, {});
}

SwitchSession::GroupedScopeSnapshot SwitchSession::makeGroupedScopeSnapshot(
    const SwitchScope& forScope) const {
    GroupedScopeSnapshot snapshot;
    snapshot.scope = forScope;
    const auto scopeContainers = snapshotContainers(forScope);
    // The tree asks more of a window than stepping into it does: a single
    // explicit tab is no reason to group.
    const bool anyCountsForTree =
        std::any_of(scopeContainers.begin(), scopeContainers.end(), [](const auto& c) {
            return c.explicitTabs.size() >= 2 || (c.explicitTabs.empty() && c.roots.size() >= 2 &&
                                                  !c.anyRootCountsAsSeparateWindow());
        });
    snapshot.showsTree = scopeContainers.size() >= 2 && anyCountsForTree;
    for (const auto& container : scopeContainers) {
        GroupedScopeSnapshot::Group group{container.identity, {}};
        for (const auto& tab : container.tabs()) {
            group.targets.push_back(tab.identity);
        }
        snapshot.groups.push_back(std::move(group));
    }
    return snapshot;
}

std::vector<PhysicalContainer> SwitchSession::snapshotContainers(
    const SwitchScope& forScope) const {
    if (forScope.kind == SwitchScope::Kind::window) {
        if (auto found = containersByIdentity.find(forScope.window);
            found != containersByIdentity.end()) {
            return {found->second};
        }
        return {};
    }
    return containers(forScope).value_or(std::vector<PhysicalContainer>());
}

std::optional<std::vector<PhysicalContainer>> SwitchSession::containers(
    const SwitchScope& forScope) const {
    if (forScope.kind == SwitchScope::Kind::window || forScope.isRoot()) {
        return std::nullopt;
    }
    const auto found = containersByBundleIdentifier.find(forScope.bundleIdentifier);
    if (found == containersByBundleIdentifier.end()) {
        return std::vector<PhysicalContainer>();
    }
    if (forScope.kind == SwitchScope::Kind::application) {
        return found->second;
    }
    std::vector<PhysicalContainer> result;
    for (const auto& container : found->second) {
        const WindowModel* first = !container.roots.empty() ? &container.roots.front()
                                   : !container.explicitTabs.empty()
                                       ? &container.explicitTabs.front()
                                       : nullptr;
        if (first != nullptr && profileKey(*first) == forScope.profileKey) {
            result.push_back(container);
        }
    }
    return result;
}

std::optional<RootGroupKey> SwitchSession::collapsedGroupKey(const WindowModel& window) const {
    if (!window.applicationBundleIdentifier ||
        !collapsedBundleIdentifiers.contains(*window.applicationBundleIdentifier)) {
        return std::nullopt;
    }
    const std::string& bundle = *window.applicationBundleIdentifier;
    if (profileSplitBundleIdentifiers.contains(bundle)) {
        return RootGroupKey{bundle, profileKey(window)};
    }
    return RootGroupKey{bundle, std::nullopt};
}

std::vector<WindowModel> SwitchSession::rootWindowsOf(const std::string& bundleIdentifier,
                                                      const std::string& key) const {
    std::vector<WindowModel> result;
    for (const auto& window : rootWindows) {
        if (window.applicationBundleIdentifier == bundleIdentifier && profileKey(window) == key) {
            result.push_back(window);
        }
    }
    return result;
}

}  // namespace vorsett
