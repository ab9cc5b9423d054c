#include <cassert>
#include <cstdint>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include "platform/Confinement.h"
#include "switching/SearchWords.h"
#include "switching/SwitchSession.h"

namespace vorsett {
namespace {

using SearchRecord = TargetSearchRecord<WindowIdentity>;
// Titles are viewed, not copied: the session's records outlive the search's
// build.
using TabTitles = IdentityMap<std::unordered_set<std::string_view>>;

// The titles of the nested tabs of each container, so that a container title
// that is just one of its tabs' titles does not make every tab match it.
TabTitles nestedTabTitlesByContainer(const SwitchSessionIndexes& indexes) {
    TabTitles titles;
    const auto& windows = indexes.allWindows();
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (indexes.windowHas(i, WindowFacts::nestedTab)) {
            titles[containerIdentityOf(*windows[i])].insert(windows[i]->title);
        }
    }
    return titles;
}

// Whether a container title is a path element of the window: not when it is
// just one of its container's tab titles.
bool showsContainerTitle(const WindowModel& window, const TabTitles& tabTitles) {
    if (!window.containerTitle) {
        return false;
    }
    const auto titles = tabTitles.find(containerIdentityOf(window));
    return titles == tabTitles.end() || !titles->second.contains(*window.containerTitle);
}

}  // namespace

NarrowingTargetSearch<WindowIdentity, QuickIdentityHash> SwitchSession::makeWindowSearch(
    const std::vector<WindowRecord>& windows, bool withApplicationName, bool withParentPath,
    bool uniqueIdentities) const {
    const TabTitles tabTitles =
        withParentPath ? nestedTabTitlesByContainer(indexes()) : TabTitles();
    // The words go straight into the index's packed text; the records keep
    // only what results are told by (the search never reads their names).
    TargetSearchIndex<WindowIdentity> index;
    index.records.reserve(windows.size());
    index.entries.reserve(windows.size());
    std::string& text = index.words;
    SearchWords words;
    // Application names repeat from window to window; their words are packed
    // once per name (the names are viewed: the records outlive the build).
    std::unordered_map<std::string_view, std::pair<std::uint32_t, std::uint32_t>> applications;
    for (int i = 0; i < static_cast<int>(windows.size()); ++i) {
        const WindowModel& window = *windows[i];
        TargetSearchEntry entry;
        entry.targetBegin = TargetSearch::packedSize(text);
        words.appendPacked(window.title, text);
        entry.parentBegin = TargetSearch::packedSize(text);
        if (withParentPath) {
            if (window.profile) {
                words.appendPacked(window.profile->name, text);
            }
            if (showsContainerTitle(window, tabTitles)) {
                words.appendPacked(*window.containerTitle, text);
            }
        }
        entry.parentEnd = TargetSearch::packedSize(text);
        entry.applicationBegin = entry.parentEnd;
        entry.applicationEnd = entry.parentEnd;
        if (withApplicationName) {
            auto [application, inserted] = applications.try_emplace(window.applicationName);
            if (inserted) {
                const std::uint32_t begin = TargetSearch::packedSize(text);
                words.appendPacked(window.applicationName, text);
                application->second = {begin, TargetSearch::packedSize(text)};
            }
            std::tie(entry.applicationBegin, entry.applicationEnd) = application->second;
        }
        entry.level = window.destinationKind == WindowDestinationKind::nestedTab
                          ? TargetSearchLevel::nested
                          : TargetSearchLevel::window;
        entry.recencyRank = i;
        entry.stableRank = i;
        index.entries.push_back(entry);

        SearchRecord record;
        record.identity = window.identity;
        record.level = entry.level;
        record.recencyRank = i;
        record.stableRank = i;
        index.records.push_back(PreparedTargetSearchRecord<WindowIdentity>{std::move(record), i});
    }
    return NarrowingTargetSearch<WindowIdentity, QuickIdentityHash>(std::move(index),
                                                                    uniqueIdentities);
}

void SwitchSession::buildGlobalSearch() {
    // A window whose front tab carries the window's own title is shown by
    // that tab alone.
    std::vector<bool> hiddenHosts(allWindows().size(), false);
    for (std::size_t i = 0; i < allWindows().size(); ++i) {
        if (!indexes().windowHas(i, WindowFacts::nestedTab)) {
            continue;
        }
        const WindowRecord& window = allWindows()[i];
        if (!window->isFrontTab) {
            continue;
        }
        const auto host = indexes().recencyPosition(containerIdentityOf(*window));
        if (host && allWindows()[static_cast<std::size_t>(*host)]->title == window->title) {
            hiddenHosts[static_cast<std::size_t>(*host)] = true;
        }
    }
    // The session's windows are unique by identity.
    globalSearch_ =
        GlobalSearch{makeWindowSearch(allWindows(), true, true, true), std::move(hiddenHosts)};
}

void SwitchSession::beginSearch() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!globalSearch_) {
        buildGlobalSearch();
        globalSearchMatches_.reset();
    }
    if (!isSearching_) {
        browsingSnapshotBeforeSearch_ = ScopeSnapshot{scope_, selectedIdentity()};
        searchDomain_ = SearchDomain::of(scope_);
    }
    isSearching_ = true;
    searchApplications_.clear();
    rebuildTargets(browsingSnapshotBeforeSearch_ ? browsingSnapshotBeforeSearch_->selectedIdentity
                                                 : std::nullopt,
                   std::nullopt, {});
}

void SwitchSession::setSearchQuery(std::string query) {
    VORSETT_ASSERT_MAIN_QUEUE();
    const auto noted = selectedIdentity();
    searchQuery_ = std::move(query);
    searchApplications_.clear();
    hoveredIndex_.reset();
    if (trimmedQuery().empty()) {
        searchDomain_ = SearchDomain::of(scope_);
        rebuildTargets(browsingSnapshotBeforeSearch_
                           ? browsingSnapshotBeforeSearch_->selectedIdentity
                           : std::nullopt,
                       std::nullopt, {});
        return;
    }
    rebuildTargets(noted, std::nullopt, {});
}

bool SwitchSession::widenSearchDomain() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!isSearching_ || searchDomain_.kind == SearchDomain::Kind::global) {
        return false;
    }
    std::optional<SwitchTarget> selected;
    if (selectedIndex_ >= 0 && selectedIndex_ < static_cast<int>(rows_.targets.size())) {
        selected = rows_.targets[selectedIndex_];
    }
    std::optional<SwitchTargetIdentity> rootIdentity;
    if (selected) {
        rootIdentity = rootLevelIdentity(&*selected);
    } else {
        for (const auto& snapshot : scopeHistory_) {
            if (snapshot.scope.isRoot()) {
                rootIdentity = snapshot.selectedIdentity;
                break;
            }
        }
    }
    searchDomain_ = SearchDomain::global();
    scope_ = SwitchScope::root();
    scopeHistory_.clear();
    browsingSnapshotBeforeSearch_ = ScopeSnapshot{SwitchScope::root(), rootIdentity};
    if (trimmedQuery().empty()) {
        rebuildTargets(rootIdentity, std::nullopt, {});
    } else {
        rebuildTargets(selected ? std::optional(targetIdentity(*selected)) : std::nullopt,
                       std::nullopt, {});
    }
    return true;
}

bool SwitchSession::setSearchApplications(const std::vector<InstalledApplication>& applications) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!isSearching_ || searchDomain_.kind != SearchDomain::Kind::global ||
        trimmedQuery().empty()) {
        return false;
    }
    const auto noted = selectedIdentity();
    // Every bundle identifier of the session's windows has its counts.
    const auto& windowBundles = applicationCountsByBundleIdentifier();
    std::vector<InstalledApplication> kept;
    for (const auto& application : applications) {
        if (!application.bundleIdentifier ||
            !windowBundles.contains(*application.bundleIdentifier)) {
            kept.push_back(application);
        }
    }
    if (kept.empty() && searchApplications_.empty() && !hoveredIndex_) {
        return false;
    }
    searchApplications_ = std::move(kept);
    rebuildTargets(noted, std::nullopt, {});
    return true;
}

std::vector<WindowRecord> SwitchSession::globalSearchWindows() {
    return globalSearchMatches();
}

const std::vector<WindowRecord>& SwitchSession::globalSearchMatches() {
    static const std::vector<WindowRecord> noMatches;
    const std::string query = trimmedQuery();
    if (globalSearchMatches_ && globalSearchMatches_->query == query) {
        return globalSearchMatches_->windows;
    }
    if (!globalSearch_) {
        return noMatches;
    }
    ++globalSearchMatchCount_;
    const auto& windows = allWindows();
    assert(globalSearch_->search.index().records.size() == windows.size() &&
           "the global search index is built over the session's windows as they stand");
    std::vector<WindowRecord> matches;
    std::vector<std::uint32_t> matchPositions;
    const auto& positions = globalSearch_->search.search(query);
    matches.reserve(positions.size());
    matchPositions.reserve(positions.size());
    for (std::size_t position : positions) {
        if (!globalSearch_->hiddenHosts[position]) {
            matches.push_back(windows[position]);
            matchPositions.push_back(static_cast<std::uint32_t>(position));
        }
    }
    globalSearchMatches_ = GlobalMatches{query, std::move(matches), std::move(matchPositions)};
    return globalSearchMatches_->windows;
}

std::vector<WindowRecord> SwitchSession::scopedSearchWindows(bool includingParentPath) {
    const SwitchScope current = effectiveScope();
    if (!scopedSearch_ || !(scopedSearch_->scope == current)) {
        std::vector<WindowRecord> candidates = scopeWindows(current);
        auto search = makeWindowSearch(candidates, false, includingParentPath);
        scopedSearch_ = ScopedSearch{current, std::move(candidates), std::move(search)};
    }
    IdentitySet found;
    const auto& records = scopedSearch_->search.index().records;
    for (std::size_t position : scopedSearch_->search.search(trimmedQuery())) {
        found.insert(records[position].record.identity);
    }
    // A scoped search filters the scope's list and does not reorder it.
    std::vector<WindowRecord> result;
    for (const auto& window : scopedSearch_->windows) {
        if (found.contains(window->identity)) {
            result.push_back(window);
        }
    }
    return result;
}

}  // namespace vorsett
