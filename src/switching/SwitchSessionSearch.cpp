#include <map>

#include "switching/SwitchSession.h"

namespace vorsett {
namespace {

using WindowRecord = TargetSearchRecord<WindowIdentity>;

// The titles of the nested tabs of each container, so that a container title
// that is just one of its tabs' titles does not make every tab match it.
std::unordered_map<WindowIdentity, std::set<std::string>> nestedTabTitlesByContainer(
    const std::vector<WindowModel>& windows) {
    std::unordered_map<WindowIdentity, std::set<std::string>> titles;
    for (const auto& window : windows) {
        if (window.destinationKind == WindowDestinationKind::nestedTab) {
            titles[SwitchSession::containerIdentity(window)].insert(window.title);
        }
    }
    return titles;
}

std::vector<std::string> parentPathOf(
    const WindowModel& window,
    const std::unordered_map<WindowIdentity, std::set<std::string>>& tabTitles) {
    std::vector<std::string> path;
    if (window.profile) {
        path.push_back(window.profile->name);
    }
    if (window.containerTitle) {
        const auto titles = tabTitles.find(SwitchSession::containerIdentity(window));
        if (titles == tabTitles.end() || !titles->second.contains(*window.containerTitle)) {
            path.push_back(*window.containerTitle);
        }
    }
    return path;
}

WindowRecord recordOf(const WindowModel& window, int position) {
    WindowRecord record;
    record.identity = window.identity;
    record.targetName = window.title;
    record.level = window.destinationKind == WindowDestinationKind::nestedTab
                       ? TargetSearchLevel::nested
                       : TargetSearchLevel::window;
    record.recencyRank = position;
    record.stableRank = position;
    return record;
}

}  // namespace

TargetSearchIndex<WindowIdentity> SwitchSession::makeWindowSearchIndex(
    const std::vector<WindowModel>& windows) const {
    const auto tabTitles = nestedTabTitlesByContainer(allWindows);
    std::vector<WindowRecord> records;
    records.reserve(windows.size());
    for (int i = 0; i < static_cast<int>(windows.size()); ++i) {
        WindowRecord record = recordOf(windows[i], i);
        record.applicationName = windows[i].applicationName;
        record.parentPath = parentPathOf(windows[i], tabTitles);
        records.push_back(std::move(record));
    }
    return TargetSearch::prepareTargetSearchIndex(records);
}

void SwitchSession::beginSearch() {
    if (!searchIndex) {
        searchIndex = makeWindowSearchIndex(allWindows);
        globalSearchMatches.reset();
    }
    if (!isSearching) {
        browsingSnapshotBeforeSearch = ScopeSnapshot{scope, selectedIdentity()};
        searchDomain = SearchDomain::of(scope);
    }
    isSearching = true;
    searchApplications.clear();
    rebuildTargets(browsingSnapshotBeforeSearch ? browsingSnapshotBeforeSearch->selectedIdentity
                                                : std::nullopt,
                   std::nullopt, {});
}

void SwitchSession::setSearchQuery(std::string query) {
    const auto noted = selectedIdentity();
    searchQuery = std::move(query);
    searchApplications.clear();
    hoveredIndex.reset();
    if (trimmedQuery().empty()) {
        searchDomain = SearchDomain::of(scope);
        rebuildTargets(browsingSnapshotBeforeSearch ? browsingSnapshotBeforeSearch->selectedIdentity
                                                    : std::nullopt,
                       std::nullopt, {});
        return;
    }
    rebuildTargets(noted, std::nullopt, {});
}

bool SwitchSession::widenSearchDomain() {
    if (!isSearching || searchDomain.kind == SearchDomain::Kind::global) {
        return false;
    }
    std::optional<SwitchTarget> selected;
    if (selectedIndex >= 0 && selectedIndex < static_cast<int>(targets.size())) {
        selected = targets[selectedIndex];
    }
    std::optional<SwitchTargetIdentity> rootIdentity;
    if (selected) {
        rootIdentity = rootLevelIdentity(&*selected);
    } else {
        for (const auto& snapshot : scopeHistory) {
            if (snapshot.scope.isRoot()) {
                rootIdentity = snapshot.selectedIdentity;
                break;
            }
        }
    }
    searchDomain = SearchDomain::global();
    scope = SwitchScope::root();
    scopeHistory.clear();
    browsingSnapshotBeforeSearch = ScopeSnapshot{SwitchScope::root(), rootIdentity};
    if (trimmedQuery().empty()) {
        rebuildTargets(rootIdentity, std::nullopt, {});
    } else {
        rebuildTargets(selected ? std::optional(targetIdentity(*selected)) : std::nullopt,
                       std::nullopt, {});
    }
    return true;
}

bool SwitchSession::setSearchApplications(const std::vector<InstalledApplication>& applications) {
    if (!isSearching || searchDomain.kind != SearchDomain::Kind::global || trimmedQuery().empty()) {
        return false;
    }
    const auto noted = selectedIdentity();
    std::set<std::string> windowBundles;
    for (const auto& window : allWindows) {
        if (window.applicationBundleIdentifier) {
            windowBundles.insert(*window.applicationBundleIdentifier);
        }
    }
    std::vector<InstalledApplication> kept;
    for (const auto& application : applications) {
        if (!application.bundleIdentifier ||
            !windowBundles.contains(*application.bundleIdentifier)) {
            kept.push_back(application);
        }
    }
    if (kept.empty() && searchApplications.empty() && !hoveredIndex) {
        return false;
    }
    searchApplications = std::move(kept);
    rebuildTargets(noted, std::nullopt, {});
    return true;
}

std::vector<WindowModel> SwitchSession::globalSearchWindows() {
    const std::string query = trimmedQuery();
    if (globalSearchMatches && globalSearchMatches->first == query) {
        return globalSearchMatches->second;
    }
    if (!searchIndex) {
        return {};
    }
    ++globalSearchMatchCount;
    // A window whose front tab carries the window's own title is shown by
    // that tab alone.
    std::unordered_set<WindowIdentity> hiddenHosts;
    for (const auto& window : allWindows) {
        if (window.destinationKind != WindowDestinationKind::nestedTab || !window.isFrontTab) {
            continue;
        }
        const WindowIdentity container = containerIdentity(window);
        if (auto host = windowsByIdentity.find(container);
            host != windowsByIdentity.end() && host->second.title == window.title) {
            hiddenHosts.insert(container);
        }
    }
    std::vector<WindowModel> matches;
    for (const auto& result : TargetSearch::searchTargets(query, *searchIndex)) {
        if (hiddenHosts.contains(result.record.identity)) {
            continue;
        }
        if (auto found = windowsByIdentity.find(result.record.identity);
            found != windowsByIdentity.end()) {
            matches.push_back(found->second);
        }
    }
    globalSearchMatches = std::make_pair(query, matches);
    return matches;
}

std::vector<WindowModel> SwitchSession::scopedSearchWindows(bool includingParentPath) {
    const SwitchScope current = effectiveScope();
    if (!scopedSearch || !(scopedSearch->scope == current)) {
        ScopedSearch made;
        made.scope = current;
        made.windows = scopeWindows(current);
        const auto tabTitles = nestedTabTitlesByContainer(allWindows);
        std::vector<WindowRecord> records;
        for (int i = 0; i < static_cast<int>(made.windows.size()); ++i) {
            WindowRecord record = recordOf(made.windows[i], i);
            if (includingParentPath) {
                record.parentPath = parentPathOf(made.windows[i], tabTitles);
            }
            records.push_back(std::move(record));
        }
        made.index = TargetSearch::prepareTargetSearchIndex(records);
        scopedSearch = std::move(made);
    }
    std::unordered_set<WindowIdentity> found;
    for (const auto& result : TargetSearch::searchTargets(trimmedQuery(), scopedSearch->index)) {
        found.insert(result.record.identity);
    }
    std::vector<WindowModel> result;
    for (const auto& window : scopedSearch->windows) {
        if (found.contains(window.identity)) {
            result.push_back(window);
        }
    }
    return result;
}

}  // namespace vorsett
