#include <algorithm>
#include <cassert>

#include "platform/Confinement.h"
#include "platform/FaultInjection.h"

#include "switching/SwitchSession.h"

namespace vorsett {

bool SwitchSession::refresh(std::vector<WindowRecord> windows,
                            std::optional<std::vector<InstalledApplication>> running,
                            std::optional<std::vector<ApplicationRecency>> recency,
                            bool preservingOrder) {
    VORSETT_ASSERT_MAIN_QUEUE();
    // What the user is on, before anything changes.
    const auto& targets = rows_.targets;
    const int count = static_cast<int>(targets.size());
    const bool hasSelection = selectedIndex_ >= 0 && selectedIndex_ < count;
    std::vector<SwitchTargetIdentity> rotated;
    std::optional<SwitchTarget> selected;
    std::optional<RootGroupKey> selectedGroup;
    if (hasSelection) {
        rotated.reserve(count);
        for (int i = 0; i < count; ++i) {
            rotated.push_back(targetIdentity(targets[(selectedIndex_ + i) % count]));
        }
        selected = targets[selectedIndex_];
        if (const auto* window = targetWindow(*selected);
            window && window->collapsedWindowCount >= 2) {
            selectedGroup = collapsedGroupKey(*window);
        }
    }
    std::optional<SwitchTargetIdentity> hovered;
    if (hoveredIndex_ && *hoveredIndex_ >= 0 && *hoveredIndex_ < count) {
        hovered = targetIdentity(targets[*hoveredIndex_]);
    }

    // The new records by identity, the later of two winning.
    IdentityMap<const WindowRecord*> fresh;
    fresh.reserve(windows.size());
    for (const auto& window : windows) {
        assert(window && "a session's window records are never null");
        fresh[window->identity] = &window;
    }
    const auto& previous = indexes().windowList();
    std::vector<const WindowRecord*> added;
    IdentitySet addedIdentities;
    for (const auto& window : windows) {
        if (indexes().window(window->identity) == nullptr &&
            addedIdentities.insert(window->identity).second) {
            added.push_back(fresh.at(window->identity));
        }
    }

    SwitchSessionIndexes::WindowList list;
    for (const auto& identity : previous.detailTargetOrder) {
        if (fresh.contains(identity)) {
            list.detailTargetOrder.push_back(identity);
        }
    }
    for (const auto* window : added) {
        list.detailTargetOrder.push_back((*window)->identity);
    }

    if (preservingOrder) {
        for (const auto& window : previous.allWindows) {
            if (auto found = fresh.find(window->identity); found != fresh.end()) {
                list.allWindows.push_back(*found->second);
            }
        }
        for (const auto* window : added) {
            if (!VORSETT_INJECTED_FAULT(openListDropsNewWindows)) {
                list.allWindows.push_back(*window);
            }
        }
    } else {
        IdentitySet seen;
        for (const auto& window : windows) {
            if (seen.insert(window->identity).second) {
                list.allWindows.push_back(window);
            }
        }
    }
    if (nonVisibleTargets_ == NonVisibleTargets::groupedLast) {
        std::stable_partition(
            list.allWindows.begin(), list.allWindows.end(),
            [](const WindowRecord& window) { return !window->state.isMinimizedOrHidden(); });
    }

    list.containerRecencyOrder = previous.containerRecencyOrder;
    IdentitySet knownContainers(list.containerRecencyOrder.begin(),
                                list.containerRecencyOrder.end());
    for (const auto* window : added) {
        const WindowIdentity container = containerIdentityOf(**window);
        if (knownContainers.insert(container).second) {
            list.containerRecencyOrder.push_back(container);
        }
    }

    SessionGrouping grouping = indexes().grouping();
    rebuildIndexes(std::move(list), std::move(grouping));
    refreshGroupedScopeSnapshot();
    // The global search index follows the windows it indexes.
    globalSearch_.reset();
    if (isSearching_) {
        buildGlobalSearch();
    }
    if (running) {
        runningApplications_ = std::move(*running);
    }
    if (recency) {
        applicationRecency_ = std::move(*recency);
    }
    revalidateScope();
    revalidateSearchDomain();

    std::optional<SwitchTargetIdentity> preferred;
    if (selectedGroup) {
        if (auto root = indexes().rootIdentity(*selectedGroup)) {
            preferred = SwitchTargetIdentity::forWindow(*root);
        }
    } else if (selected) {
        preferred = targetIdentity(*selected);
    }
    rebuildTargets(preferred, std::nullopt, rotated);
    leaveEmptiedScope();
    if (hovered) {
        if (auto found = targetIndex(*hovered)) {
            hoveredIndex_ = found;
        }
    }
    if (!hasSelection) {
        return false;
    }
    return !(preferred && targetIndex(*preferred));
}

void SwitchSession::refreshGroupedScopeSnapshot() {
    if (!groupedScopeSnapshot_) {
        return;
    }
    const auto scopeContainers = snapshotContainers(groupedScopeSnapshot_->scope);
    IdentityMap<const PhysicalContainer*> byIdentity;
    for (const auto* container : scopeContainers) {
        byIdentity.try_emplace(container->identity(), container);
    }
    std::vector<GroupedScopeSnapshot::Group> groups;
    IdentitySet kept;
    for (const auto& group : groupedScopeSnapshot_->groups) {
        const auto container = byIdentity.find(group.identity);
        if (container == byIdentity.end()) {
            continue;
        }
        std::vector<WindowIdentity> tabIdentities;
        for (const auto& tab : container->second->tabs()) {
            tabIdentities.push_back(tab->identity);
        }
        // Kept targets in their old order, then the new tabs in tab order.
        const IdentitySet tabSet(tabIdentities.begin(), tabIdentities.end());
        GroupedScopeSnapshot::Group refreshed{group.identity, {}};
        IdentitySet listed;
        for (const auto& target : group.targets) {
            if (tabSet.contains(target)) {
                refreshed.targets.push_back(target);
                listed.insert(target);
            }
        }
        for (const auto& identity : tabIdentities) {
            if (listed.insert(identity).second) {
                refreshed.targets.push_back(identity);
            }
        }
        if (refreshed.targets.empty()) {
            continue;
        }
        kept.insert(refreshed.identity);
        groups.push_back(std::move(refreshed));
    }
    for (const auto* container : scopeContainers) {
        if (kept.contains(container->identity())) {
            continue;
        }
        GroupedScopeSnapshot::Group group{container->identity(), {}};
        for (const auto& tab : container->tabs()) {
            group.targets.push_back(tab->identity);
        }
        groups.push_back(std::move(group));
    }
    groupedScopeSnapshot_->groups = std::move(groups);
}

bool SwitchSession::scopeStillExists(const SwitchScope& candidate) const {
    switch (candidate.kind) {
        case SwitchScope::Kind::application:
            return std::any_of(indexes().rootWindows().begin(), indexes().rootWindows().end(),
                               [&](const auto& window) {
                                   return window->applicationBundleIdentifier ==
                                          candidate.bundleIdentifier;
                               });
        case SwitchScope::Kind::profile:
            return !rootWindowsOf(candidate.bundleIdentifier, candidate.profileKey).empty();
        case SwitchScope::Kind::window:
            return indexes().container(candidate.window) != nullptr ||
                   std::any_of(
                       indexes().rootWindows().begin(), indexes().rootWindows().end(),
                       [&](const auto& window) { return window->identity == candidate.window; });
        case SwitchScope::Kind::root:
            break;
    }
    return true;
}

void SwitchSession::revalidateScope() {
    if (scopeStillExists(scope_)) {
        return;
    }
    SwitchScope fallback = SwitchScope::root();
    if (scope_.kind == SwitchScope::Kind::window) {
        for (auto entry = scopeHistory_.rbegin(); entry != scopeHistory_.rend(); ++entry) {
            if (entry->scope.kind == SwitchScope::Kind::application ||
                entry->scope.kind == SwitchScope::Kind::profile) {
                fallback = entry->scope;
                break;
            }
        }
    }
    scope_ = fallback;
    scopeHistory_.clear();
}

// A scope can outlive every row it lists: a window whose tabs all closed is
// still a window. Left there, the user would face an empty list that a release
// cannot switch from, so they are taken back to where they stepped in, on the
// window they stepped into.
void SwitchSession::leaveEmptiedScope() {
    if (isSearching_ || scope_.isRoot() || !rows_.targets.empty()) {
        return;
    }
    std::vector<SwitchTargetIdentity> candidates;
    if (scope_.kind == SwitchScope::Kind::window) {
        candidates.push_back(SwitchTargetIdentity::forWindow(scope_.window));
    }
    SwitchScope above = SwitchScope::root();
    if (!scopeHistory_.empty()) {
        above = scopeHistory_.back().scope;
        if (above.isRoot()) {
            if (auto root = rootTargetIdentity()) {
                candidates.push_back(*root);
            }
        }
        if (const auto& selected = scopeHistory_.back().selectedIdentity) {
            candidates.push_back(*selected);
        }
        scopeHistory_.pop_back();
    }
    scope_ = above;
    const std::optional<SwitchTargetIdentity> preferred =
        candidates.empty() ? std::nullopt : std::optional(candidates.front());
    rebuildTargets(preferred, std::nullopt, candidates);
}

void SwitchSession::revalidateSearchDomain() {
    if (!isSearching_ || scopeStillExists(searchDomain_.scope())) {
        return;
    }
    searchDomain_ = SearchDomain::global();
    scope_ = SwitchScope::root();
    scopeHistory_.clear();
    browsingSnapshotBeforeSearch_ = ScopeSnapshot{SwitchScope::root(), std::nullopt};
}

}  // namespace vorsett
