#include <algorithm>

#include "platform/Confinement.h"
#include "platform/FaultInjection.h"
#include "switching/SwitchSession.h"

namespace vorsett {

void SwitchSession::setHoveredIndex(std::optional<int> index) {
    VORSETT_ASSERT_MAIN_QUEUE();
    hoveredIndex_ = index;
}

void SwitchSession::setSelectedIndex(int index) {
    VORSETT_ASSERT_MAIN_QUEUE();
    selectedIndex_ = index;
}

void SwitchSession::clearApplicationKeyMemory() {
    VORSETT_ASSERT_MAIN_QUEUE();
    applicationKeyBundleIdentifier_.reset();
}

std::optional<SwitchTarget> SwitchSession::highlightedTarget() const {
    const int index = isSearching_ ? selectedIndex_ : hoveredIndex_.value_or(selectedIndex_);
    if (index < 0 || index >= static_cast<int>(rows_.targets.size())) {
        return std::nullopt;
    }
    return rows_.targets[index];
}

WindowRecord SwitchSession::currentWindow(const WindowModel& window) const {
    if (const WindowRecord* found = indexes().window(window.identity)) {
        return *found;
    }
    if (const auto* container = indexes().container(window.identity);
        container != nullptr && !container->roots().empty()) {
        if (auto host = container->roots().front()->hostWindowModel()) {
            return std::make_shared<const WindowModel>(std::move(*host));
        }
    }
    return nullptr;
}

std::optional<SwitchTarget> SwitchSession::resolvedHighlightedTarget() const {
    auto target = highlightedTarget();
    if (target) {
        if (const auto* window = targetWindow(*target)) {
            if (auto fresh = currentWindow(*window)) {
                return SwitchTarget(std::move(fresh));
            }
        }
    }
    return target;
}

std::optional<SwitchTargetIdentity> SwitchSession::rootTargetIdentity() const {
    if (railScopeRootGroupKey_) {
        if (auto root = indexes().rootIdentity(*railScopeRootGroupKey_)) {
            return SwitchTargetIdentity::forWindow(*root);
        }
        return std::nullopt;
    }
    for (const auto& snapshot : scopeHistory_) {
        if (snapshot.scope.isRoot()) {
            return snapshot.selectedIdentity;
        }
    }
    return std::nullopt;
}

void SwitchSession::moveSelection(SwitchDirection direction) {
    VORSETT_ASSERT_MAIN_QUEUE();
    const int n = static_cast<int>(rows_.targets.size());
    if (n == 0) {
        return;
    }
    hoveredIndex_.reset();
    applicationKeyBundleIdentifier_.reset();
    const int step = (direction == SwitchDirection::forward ? 1 : -1) *
                     (VORSETT_INJECTED_FAULT(moveGoesTwoRows) ? 2 : 1);
    // A selection outside the list (nothing to point at) starts from row 0.
    const int from = selectedIndex_ >= 0 && selectedIndex_ < n ? selectedIndex_ : 0;
    selectedIndex_ = (from + step + n) % n;
}

bool SwitchSession::selectApplicationKeyTarget(const std::string& bundleIdentifier) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!scope_.isRoot() || isSearching_) {
        return false;
    }
    const auto& targets = rows_.targets;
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
    const bool cycling = applicationKeyBundleIdentifier_ == bundleIdentifier &&
                         std::find(matches.begin(), matches.end(), selectedIndex_) != matches.end();
    if (cycling) {
        const auto next = std::upper_bound(matches.begin(), matches.end(), selectedIndex_);
        chosen = next == matches.end() ? matches.front() : *next;
    } else if (currentTargetIdentity_) {
        for (int match : matches) {
            if (!(targetIdentity(targets[match]) == *currentTargetIdentity_)) {
                chosen = match;
                break;
            }
        }
    }
    hoveredIndex_.reset();
    selectedIndex_ = chosen;
    applicationKeyBundleIdentifier_ = bundleIdentifier;
    return true;
}

bool SwitchSession::enterHighlightedScope() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (isSearching_ || !scope_.isRoot()) {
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
    if (scope_.isRoot()) {
        railScopeRootGroupKey_.reset();
        if (highlighted) {
            if (const auto* window = targetWindow(*highlighted);
                window && window->collapsedWindowCount >= 2) {
                railScopeRootGroupKey_ = collapsedGroupKey(*window);
            }
        }
    }
    scopeHistory_.push_back(ScopeSnapshot{
        scope_, highlighted ? std::optional(targetIdentity(*highlighted)) : std::nullopt});
    scope_ = newScope;
    const std::optional<bool> groupsTabs =
        groupsTabsByWindowProvider_ ? groupsTabsByWindowProvider_() : std::nullopt;
    if (groupsTabs.value_or(true)) {
        groupedScopeSnapshot_ = makeGroupedScopeSnapshot(newScope);
    } else {
        groupedScopeSnapshot_.reset();
    }
    scopedSearch_.reset();
    rebuildTargets(std::nullopt, std::nullopt, {});
}

std::vector<WindowRecord> SwitchSession::children(const WindowIdentity& identity) const {
    if (const auto found = indexes().children(identity); !found.empty()) {
        return {found.begin(), found.end()};
    }
    if (const auto* container = indexes().container(identity);
        container != nullptr && container->holdsTabs()) {
        const auto tabs = container->tabs();
        return {tabs.begin(), tabs.end()};
    }
    return {};
}

bool SwitchSession::leaveScope() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (isSearching_ || scopeHistory_.empty()) {
        return false;
    }
    const ScopeSnapshot snapshot = scopeHistory_.back();
    scopeHistory_.pop_back();
    scope_ = snapshot.scope;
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
    VORSETT_ASSERT_MAIN_QUEUE();
    const auto highlighted = highlightedTarget();
    rebuildIndexes(indexes().windowList(),
                   SessionGrouping{std::move(collapsed), std::move(profileSplit)});
    const auto& grouping = indexes().grouping();
    const bool leavesApplication =
        (scope_.kind == SwitchScope::Kind::application &&
         !grouping.collapsedBundleIdentifiers.contains(scope_.bundleIdentifier)) ||
        (scope_.kind == SwitchScope::Kind::profile &&
         (!grouping.collapsedBundleIdentifiers.contains(scope_.bundleIdentifier) ||
          !grouping.profileSplitBundleIdentifiers.contains(scope_.bundleIdentifier)));
    if (leavesApplication) {
        scope_ = SwitchScope::root();
        scopeHistory_.clear();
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
    const bool anyCountsForTree = std::any_of(
        scopeContainers.begin(), scopeContainers.end(),
        [](const auto* c) { return c->explicitTabs().size() >= 2 || c->rootsAreTabs(); });
    snapshot.showsTree = scopeContainers.size() >= 2 && anyCountsForTree;
    for (const auto* container : scopeContainers) {
        GroupedScopeSnapshot::Group group{container->identity(), {}};
        for (const auto& tab : container->tabs()) {
            group.targets.push_back(tab->identity);
        }
        snapshot.groups.push_back(std::move(group));
    }
    return snapshot;
}

std::vector<const PhysicalContainer*> SwitchSession::snapshotContainers(
    const SwitchScope& forScope) const {
    if (forScope.kind == SwitchScope::Kind::window) {
        if (const auto* found = indexes().container(forScope.window)) {
            return {found};
        }
        return {};
    }
    return containers(forScope).value_or(std::vector<const PhysicalContainer*>());
}

std::vector<WindowRecord> SwitchSession::rootWindowsOf(const std::string& bundleIdentifier,
                                                       const std::string& key) const {
    std::vector<WindowRecord> result;
    for (const auto& window : indexes().rootWindows()) {
        if (window->applicationBundleIdentifier == bundleIdentifier &&
            profileKeyOf(*window) == key) {
            result.push_back(window);
        }
    }
    return result;
}

}  // namespace vorsett
