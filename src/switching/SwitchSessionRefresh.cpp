#include <algorithm>

#include "switching/SwitchSession.h"

namespace vorsett {
namespace {

bool isVisible(const WindowModel& window) {
    return (window.state.rawValue & (WindowState::minimizedBit | WindowState::hiddenBit)) == 0;
}

}  // namespace

bool SwitchSession::refresh(const std::vector<WindowModel>& windows,
                            std::optional<std::vector<InstalledApplication>> running,
                            std::optional<std::vector<ApplicationRecency>> recency,
                            bool preservingOrder) {
    // What the user is on, before anything changes.
    const int count = static_cast<int>(targets.size());
    const bool hasSelection = selectedIndex >= 0 && selectedIndex < count;
    std::vector<SwitchTargetIdentity> rotated;
    std::optional<SwitchTarget> selected;
    std::optional<RootGroupKey> selectedGroup;
    if (hasSelection) {
        for (int i = 0; i < count; ++i) {
            rotated.push_back(targetIdentity(targets[(selectedIndex + i) % count]));
        }
        selected = targets[selectedIndex];
        if (const auto* window = targetWindow(*selected);
            window && window->collapsedWindowCount >= 2) {
            selectedGroup = collapsedGroupKey(*window);
        }
    }
    std::optional<SwitchTargetIdentity> hovered;
    if (hoveredIndex && *hoveredIndex >= 0 && *hoveredIndex < count) {
        hovered = targetIdentity(targets[*hoveredIndex]);
    }

    // The new records by identity, the later of two winning.
    std::unordered_map<WindowIdentity, const WindowModel*> fresh;
    for (const auto& window : windows) {
        fresh[window.identity] = &window;
    }
    std::unordered_set<WindowIdentity> current;
    for (const auto& window : allWindows) {
        current.insert(window.identity);
    }
    std::vector<const WindowModel*> added;
    std::unordered_set<WindowIdentity> addedIdentities;
    for (const auto& window : windows) {
        if (!current.contains(window.identity) && addedIdentities.insert(window.identity).second) {
            added.push_back(fresh.at(window.identity));
        }
    }

    std::vector<WindowIdentity> order;
    for (const auto& identity : detailTargetOrder) {
        if (fresh.contains(identity)) {
            order.push_back(identity);
        }
    }
    for (const auto* window : added) {
        order.push_back(window->identity);
    }
    detailTargetOrder = std::move(order);

    std::vector<WindowModel> list;
    if (preservingOrder) {
        for (const auto& window : allWindows) {
            if (auto found = fresh.find(window.identity); found != fresh.end()) {
                list.push_back(*found->second);
            }
        }
        for (const auto* window : added) {
            list.push_back(*window);
        }
    } else {
        std::unordered_set<WindowIdentity> seen;
        for (const auto& window : windows) {
            if (seen.insert(window.identity).second) {
                list.push_back(window);
            }
        }
    }
    if (groupsNonVisibleTargets) {
        std::stable_partition(list.begin(), list.end(), isVisible);
    }
    allWindows = std::move(list);

    std::unordered_set<WindowIdentity> knownContainers(containerRecencyOrder.begin(),
                                                       containerRecencyOrder.end());
    for (const auto* window : added) {
        const WindowIdentity container = containerIdentity(*window);
        if (knownContainers.insert(container).second) {
            containerRecencyOrder.push_back(container);
        }
    }

    rebuildIndexes();
    refreshGroupedScopeSnapshot();
    if (isSearching) {
        searchIndex = makeWindowSearchIndex(allWindows);
    } else {
        searchIndex.reset();
    }
    if (running) {
        runningApplications = std::move(*running);
    }
    if (recency) {
        applicationRecency = std::move(*recency);
    }
    revalidateScope();
    revalidateSearchDomain();

    std::optional<SwitchTargetIdentity> preferred;
    if (selectedGroup) {
        if (auto found = rootIdentitiesByGroupKey.find(*selectedGroup);
            found != rootIdentitiesByGroupKey.end()) {
            preferred = SwitchTargetIdentity::forWindow(found->second);
        }
    } else if (selected) {
        preferred = targetIdentity(*selected);
    }
    rebuildTargets(preferred, std::nullopt, rotated);
    if (hovered) {
        if (auto found = targetIndicesByIdentity.find(*hovered);
            found != targetIndicesByIdentity.end()) {
            hoveredIndex = found->second;
        }
    }
    if (!hasSelection) {
        return false;
    }
    return !(preferred && targetIndicesByIdentity.contains(*preferred));
}

void SwitchSession::refreshGroupedScopeSnapshot() {
    if (!groupedScopeSnapshot) {
        return;
    }
    const auto scopeContainers = snapshotContainers(groupedScopeSnapshot->scope);
    std::unordered_map<WindowIdentity, const PhysicalContainer*> byIdentity;
    for (const auto& container : scopeContainers) {
        byIdentity.try_emplace(container.identity, &container);
    }
    std::vector<GroupedScopeSnapshot::Group> groups;
    std::unordered_set<WindowIdentity> kept;
    for (const auto& group : groupedScopeSnapshot->groups) {
        const auto container = byIdentity.find(group.identity);
        if (container == byIdentity.end()) {
            continue;
        }
        std::vector<WindowIdentity> tabIdentities;
        for (const auto& tab : container->second->tabs()) {
            tabIdentities.push_back(tab.identity);
        }
        GroupedScopeSnapshot::Group refreshed{group.identity, {}};
        for (const auto& target : group.targets) {
            if (std::find(tabIdentities.begin(), tabIdentities.end(), target) !=
                tabIdentities.end()) {
                refreshed.targets.push_back(target);
            }
        }
        for (const auto& identity : tabIdentities) {
            if (std::find(refreshed.targets.begin(), refreshed.targets.end(), identity) ==
                refreshed.targets.end()) {
                refreshed.targets.push_back(identity);
            }
        }
        if (refreshed.targets.empty()) {
            continue;
        }
        kept.insert(refreshed.identity);
        groups.push_back(std::move(refreshed));
    }
    for (const auto& container : scopeContainers) {
        if (kept.contains(container.identity)) {
            continue;
        }
        GroupedScopeSnapshot::Group group{container.identity, {}};
        for (const auto& tab : container.tabs()) {
            group.targets.push_back(tab.identity);
        }
        groups.push_back(std::move(group));
    }
    groupedScopeSnapshot->groups = std::move(groups);
}

bool SwitchSession::scopeStillExists(const SwitchScope& candidate) const {
    switch (candidate.kind) {
        case SwitchScope::Kind::application:
            return std::any_of(rootWindows.begin(), rootWindows.end(), [&](const auto& window) {
                return window.applicationBundleIdentifier == candidate.bundleIdentifier;
            });
        case SwitchScope::Kind::profile:
            return !rootWindowsOf(candidate.bundleIdentifier, candidate.profileKey).empty();
        case SwitchScope::Kind::window:
            return containersByIdentity.contains(candidate.window) ||
                   std::any_of(rootWindows.begin(), rootWindows.end(), [&](const auto& window) {
                       return window.identity == candidate.window;
                   });
        case SwitchScope::Kind::root:
            break;
    }
    return true;
}

void SwitchSession::revalidateScope() {
    if (scopeStillExists(scope)) {
        return;
    }
    SwitchScope fallback = SwitchScope::root();
    if (scope.kind == SwitchScope::Kind::window) {
        for (auto entry = scopeHistory.rbegin(); entry != scopeHistory.rend(); ++entry) {
            if (entry->scope.kind == SwitchScope::Kind::application ||
                entry->scope.kind == SwitchScope::Kind::profile) {
                fallback = entry->scope;
                break;
            }
        }
    }
    scope = fallback;
    scopeHistory.clear();
}

void SwitchSession::revalidateSearchDomain() {
    if (!isSearching || scopeStillExists(searchDomain.scope())) {
        return;
    }
    searchDomain = SearchDomain::global();
    scope = SwitchScope::root();
    scopeHistory.clear();
    browsingSnapshotBeforeSearch = ScopeSnapshot{SwitchScope::root(), std::nullopt};
}

}  // namespace vorsett
