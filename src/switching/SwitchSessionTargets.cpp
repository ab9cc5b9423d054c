#include <algorithm>
#include <climits>

#include "platform/Confinement.h"
#include "platform/Log.h"
#include "platform/Strings.h"
#include "switching/SwitchSession.h"

namespace vorsett {
namespace {

const Logger& sessionLog() {
    static const Logger logger("SwitchSession");
    return logger;
}

std::vector<ApplicationRecord> applicationTargets(
    const std::vector<InstalledApplication>& applications, ApplicationTargetSource source) {
    std::vector<ApplicationRecord> result;
    result.reserve(applications.size());
    for (const auto& application : applications) {
        result.push_back(
            std::make_shared<const ApplicationTarget>(ApplicationTarget{application, source}));
    }
    return result;
}

// The place in the session's windows of row `i`, where the rows came with
// places and that row's is known.
std::uint32_t knownPosition(const std::vector<std::uint32_t>* positions, std::size_t i) {
    return positions != nullptr && i < positions->size() ? (*positions)[i]
                                                         : SwitchSessionIndexes::unknownPosition;
}

}  // namespace

bool SwitchSession::isBrowsingRoot() const {
    return !searchesWithQuery() && scope_.isRoot();
}

std::vector<WindowRecord> SwitchSession::scopeWindows(const SwitchScope& forScope) const {
    if (forScope.isRoot()) {
        return indexes().collapsedWindows();
    }
    std::vector<WindowRecord> candidates;
    if (forScope.kind == SwitchScope::Kind::window) {
        candidates = children(forScope.window);
    } else {
        for (const auto* container :
             containers(forScope).value_or(std::vector<const PhysicalContainer*>())) {
            candidates.insert(candidates.end(), container->tabs().begin(), container->tabs().end());
        }
    }
    IdentitySet candidateIdentities;
    for (const auto& candidate : candidates) {
        candidateIdentities.insert(candidate->identity);
    }
    std::vector<WindowRecord> result;
    const auto append = [&](const WindowIdentity& identity) {
        if (const WindowRecord* found = indexes().window(identity)) {
            result.push_back(*found);
        }
    };
    if (groupedScopeSnapshot_ && groupedScopeSnapshot_->scope == forScope &&
        groupedScopeSnapshot_->showsTree) {
        for (const auto& group : groupedScopeSnapshot_->groups) {
            for (const auto& identity : group.targets) {
                if (candidateIdentities.contains(identity)) {
                    append(identity);
                }
            }
        }
        return result;
    }
    // The candidates in detail order, found through their positions in it
    // rather than by walking the whole order; each identity once.
    std::vector<std::pair<std::size_t, WindowIdentity>> ordered;
    ordered.reserve(candidateIdentities.size());
    for (const auto& identity : candidateIdentities) {
        if (auto position = indexes().detailPosition(identity)) {
            ordered.emplace_back(*position, identity);
        }
    }
    std::sort(ordered.begin(), ordered.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [position, identity] : ordered) {
        append(identity);
    }
    return result;
}

void SwitchSession::rebuildTargets(std::optional<SwitchTargetIdentity> preferring,
                                   std::optional<std::string> preferredBundleIdentifier,
                                   const std::vector<SwitchTargetIdentity>& fallbackIdentities) {
    VORSETT_ASSERT_MAIN_QUEUE();
    const bool groupsNonVisible = nonVisibleTargets_ == NonVisibleTargets::groupedLast;
    // The rows' windows: the session's own lists where they are shown as
    // they stand, else a list made for this rebuild.
    std::vector<WindowRecord> owned;
    const std::vector<WindowRecord>* windows = &owned;
    // The windows' places in the session's windows, where known: the rows
    // are then made from what the indexes know of them, without reading
    // each record (a search may match tens of thousands).
    std::vector<std::uint32_t> ownedPositions;
    const std::vector<std::uint32_t>* positions = nullptr;
    std::vector<ApplicationRecord> applications;
    if (searchesWithQuery()) {
        switch (searchDomain_.kind) {
            case SearchDomain::Kind::application:
            case SearchDomain::Kind::profile:
                owned = scopedSearchWindows(true);
                break;
            case SearchDomain::Kind::window:
                owned = scopedSearchWindows(false);
                break;
            case SearchDomain::Kind::global: {
                const std::vector<WindowRecord>& matches = globalSearchMatches();
                const std::vector<std::uint32_t>* matchPositions =
                    globalSearchMatches_ && &globalSearchMatches_->windows == &matches
                        ? &globalSearchMatches_->positions
                        : nullptr;
                // Ranked matches mix hidden and minimized windows in among
                // the visible ones; the section of hidden and minimized
                // windows must cover them alone, so they move behind the
                // visible matches, each part keeping its rank order.
                if (groupsNonVisible && matchPositions != nullptr) {
                    owned.reserve(matches.size());
                    ownedPositions.reserve(matches.size());
                    for (const bool hidden : {false, true}) {
                        for (std::size_t i = 0; i < matches.size(); ++i) {
                            const std::uint32_t position = (*matchPositions)[i];
                            if (indexes().windowHas(position, WindowFacts::minimizedOrHidden) ==
                                hidden) {
                                owned.push_back(matches[i]);
                                ownedPositions.push_back(position);
                            }
                        }
                    }
                    positions = &ownedPositions;
                } else if (groupsNonVisible) {
                    owned = matches;
                    std::stable_partition(owned.begin(), owned.end(), [](const auto& w) {
                        return !w->state.isMinimizedOrHidden();
                    });
                } else {
                    windows = &matches;
                    positions = matchPositions;
                }
                applications =
                    applicationTargets(searchApplications_, ApplicationTargetSource::searchResult);
                break;
            }
        }
    } else {
        const SwitchScope current = effectiveScope();
        if (current.isRoot()) {
            windows = &indexes().collapsedWindows();
            positions = &indexes().collapsedPositions();
        } else {
            owned = scopeWindows(current);
        }
        if (current.isRoot()) {
            applications = applicationTargets(runningApplications_,
                                              ApplicationTargetSource::runningWithoutWindows);
        }
    }

    Rows rows;
    if (!groupsNonVisible && isBrowsingRoot()) {
        rows.targets = mergedByRecency(*windows, applications);
        positions = nullptr;  // rows and windows no longer correspond
    } else {
        rows.targets.reserve(windows->size() + applications.size());
        rows.targets.insert(rows.targets.end(), windows->begin(), windows->end());
        rows.targets.insert(rows.targets.end(), applications.begin(), applications.end());
    }
    // Rows with places are indexed by place, a list written nearly in order
    // rather than a table of identities; the first row of an identity wins
    // either way.
    constexpr std::uint32_t unknown = SwitchSessionIndexes::unknownPosition;
    if (positions != nullptr) {
        rows.positionsOf = indexes_;
        rows.windowIndexByPosition.assign(indexes().allWindows().size(), unknown);
    } else {
        rows.otherWindowIndices.reserve(rows.targets.size());
    }
    const auto indexedByPosition = [&](const WindowIdentity& identity) {
        if (rows.windowIndexByPosition.empty()) {
            return false;
        }
        const auto position = indexes().recencyPosition(identity);
        return position &&
               rows.windowIndexByPosition[static_cast<std::size_t>(*position)] != unknown;
    };
    for (std::size_t i = 0; i < rows.targets.size(); ++i) {
        if (const WindowModel* window = targetWindow(rows.targets[i])) {
            const auto index = static_cast<std::uint32_t>(i);
            if (const std::uint32_t position = knownPosition(positions, i); position != unknown) {
                std::uint32_t& slot = rows.windowIndexByPosition[position];
                if (slot == unknown &&
                    (rows.otherWindowIndices.size() == 0 ||
                     !rows.otherWindowIndices.contains(indexes().identityAt(position)))) {
                    slot = index;
                }
            } else if (!indexedByPosition(window->identity)) {
                rows.otherWindowIndices.tryEmplace(window->identity, index);
            }
        } else {
            rows.applicationIndices.try_emplace(
                targetApplication(rows.targets[i])->application.canonicalURL, i);
        }
    }
    rows.sections = makeSections(*windows, positions, static_cast<int>(applications.size()));
    rows.childCountsByIdentity = countChildren(rows.targets, positions);
    rows_ = std::move(rows);

    std::optional<int> index = selectionIndex(preferring, preferredBundleIdentifier);
    if (!index) {
        for (const auto& fallback : fallbackIdentities) {
            if (auto found = targetIndex(fallback)) {
                index = found;
                break;
            }
        }
    }
    selectedIndex_ = index.value_or(0);
    hoveredIndex_.reset();
}

std::optional<int> SwitchSession::selectionIndex(
    const std::optional<SwitchTargetIdentity>& preferring,
    const std::optional<std::string>& bundleIdentifier) const {
    if (preferring) {
        if (auto found = targetIndex(*preferring)) {
            return found;
        }
    }
    if (bundleIdentifier) {
        for (int i = 0; i < static_cast<int>(rows_.targets.size()); ++i) {
            if (targetBundleIdentifier(rows_.targets[i]) == bundleIdentifier) {
                return i;
            }
        }
    }
    return std::nullopt;
}

ChildCounts SwitchSession::countChildren(const std::vector<SwitchTarget>& targets,
                                         const std::vector<std::uint32_t>* positions) const {
    ChildCounts counts;
    // Sized once: at tens of thousands of rows, each growth of the table
    // would visit every entry again, far apart in memory.
    counts.reserve(std::min(targets.size(), indexes().identitiesWithRowsBehind()));
    constexpr std::uint32_t unknown = SwitchSessionIndexes::unknownPosition;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (const std::size_t later = i + 2 * prefetchDistance; later < targets.size()) {
            if (const std::uint32_t position = knownPosition(positions, later);
                position != unknown) {
                indexes().prefetchChildCountAt(position);
            } else if (const WindowModel* window = targetWindow(targets[later])) {
                prefetchListedFields(window);
            }
        }
        if (const std::size_t next = i + prefetchDistance; next < targets.size()) {
            if (const std::uint32_t position = knownPosition(positions, next);
                position != unknown) {
                indexes().prefetchCountedIdentityAt(position);
            } else if (const WindowModel* window = targetWindow(targets[next])) {
                indexes().prefetchChildCount(window->identity);
            }
        }
        const WindowModel* window = targetWindow(targets[i]);
        if (window == nullptr) {
            continue;
        }
        // Most rows have nothing behind them: their identity is read only
        // once a count says they do.
        const std::uint32_t position = knownPosition(positions, i);
        int count = 0;
        if (position != unknown) {
            count = indexes().windowHas(position, WindowFacts::standsForGroup)
                        ? static_cast<int>(window->collapsedWindowCount)
                        : indexes().childCountAt(position);
        } else {
            count = window->collapsedWindowCount >= 2
                        ? static_cast<int>(window->collapsedWindowCount)
                        : indexes().childCount(window->identity);
        }
        if (count == 0) {
            continue;
        }
        const WindowIdentity& identity =
            position != unknown ? indexes().identityAt(position) : window->identity;
        if (!counts.add(identity, count)) {
            sessionLog().fault("Duplicate switch target identity while counting children");
        }
    }
    return counts;
}

std::vector<SwitchTarget> SwitchSession::rootTargets() const {
    const auto applications =
        applicationTargets(runningApplications_, ApplicationTargetSource::runningWithoutWindows);
    const auto& collapsed = indexes().collapsedWindows();
    if (nonVisibleTargets_ == NonVisibleTargets::mixedByRecency) {
        return mergedByRecency(collapsed, applications);
    }
    std::vector<SwitchTarget> result(collapsed.begin(), collapsed.end());
    result.insert(result.end(), applications.begin(), applications.end());
    return result;
}

std::vector<SwitchTarget> SwitchSession::mergedByRecency(
    const std::vector<WindowRecord>& windows,
    const std::vector<ApplicationRecord>& applications) const {
    // Positions in recency order come from maps built with the indexes.
    const int windowCount = static_cast<int>(indexes().allWindows().size());
    std::unordered_map<std::int32_t, int> recencyIndex;
    for (int r = 0; r < static_cast<int>(applicationRecency_.size()); ++r) {
        recencyIndex.try_emplace(applicationRecency_[r].processIdentifier, r);
    }

    struct Ranked {
        const ApplicationRecord* application;
        int rank;
        int tieBreak;
    };
    std::vector<Ranked> ranked;
    for (int j = 0; j < static_cast<int>(applications.size()); ++j) {
        const auto& application = applications[j];
        const auto pid = application->application.processIdentifier;
        const auto entry = pid ? recencyIndex.find(*pid) : recencyIndex.end();
        if (entry == recencyIndex.end()) {
            ranked.push_back({&application, INT_MAX, j});
            continue;
        }
        int rank = windowCount;
        if (const auto& older = applicationRecency_[entry->second].nextOlderWindowIdentity) {
            rank = indexes().recencyPosition(*older).value_or(windowCount);
        }
        ranked.push_back({&application, rank, entry->second});
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        return a.rank != b.rank ? a.rank < b.rank : a.tieBreak < b.tieBreak;
    });

    std::vector<SwitchTarget> result;
    result.reserve(windows.size() + applications.size());
    std::size_t next = 0;
    for (const auto& window : windows) {
        const int position = indexes().recencyPosition(*window);
        while (next < ranked.size() && ranked[next].rank <= position) {
            result.push_back(*ranked[next++].application);
        }
        result.push_back(window);
    }
    while (next < ranked.size()) {
        result.push_back(*ranked[next++].application);
    }
    return result;
}

std::vector<SwitchTargetSection> SwitchSession::makeSections(
    const std::vector<WindowRecord>& windows, const std::vector<std::uint32_t>* positions,
    int applicationCount) const {
    std::vector<SwitchTargetSection> result;
    const int windowCount = static_cast<int>(windows.size());
    if (showsTree()) {
        // The first run of each container's windows, found in one pass.
        struct Run {
            int start = 0;
            int count = 0;
        };
        IdentityMap<Run> runs;
        for (int i = 0; i < windowCount;) {
            const WindowIdentity container = containerIdentityOf(*windows[i]);
            int end = i + 1;
            while (end < windowCount && containerIdentityOf(*windows[end]) == container) {
                ++end;
            }
            runs.try_emplace(container, Run{i, end - i});
            i = end;
        }
        for (const auto& group : groupedScopeSnapshot_->groups) {
            const PhysicalContainer* container = indexes().container(group.identity);
            const auto run = runs.find(group.identity);
            if (container == nullptr || run == runs.end()) {
                continue;
            }
            const int ordinal = windowOrdinal(group.identity).value_or(1);
            result.push_back(SwitchTargetSection{
                SwitchTargetSectionKind::windowTabs(group.identity,
                                                    localizedFormat("window_ordinal", ordinal)),
                run->second.start, run->second.count, static_cast<int>(container->tabs().size()),
                searchesWithQuery()});
        }
        return result;
    }
    if (!effectiveScope().isRoot()) {
        return result;
    }

    int hidden = 0;
    int first = windowCount;
    for (int i = 0; i < windowCount; ++i) {
        const std::uint32_t position = knownPosition(positions, static_cast<std::size_t>(i));
        if (position != SwitchSessionIndexes::unknownPosition
                ? indexes().windowHas(position, WindowFacts::minimizedOrHidden)
                : windows[i]->state.isMinimizedOrHidden()) {
            ++hidden;
            first = std::min(first, i);
        }
    }
    if (nonVisibleTargets_ == NonVisibleTargets::mixedByRecency) {
        if (!isBrowsingRoot() && applicationCount > 0) {
            result.push_back(SwitchTargetSection{SwitchTargetSectionKind::applications(),
                                                 windowCount, applicationCount, std::nullopt,
                                                 false});
        }
        return result;
    }
    if (!isSearching_) {
        if (hidden + applicationCount > 0) {
            result.push_back(SwitchTargetSection{SwitchTargetSectionKind::noVisibleWindow(), first,
                                                 hidden + applicationCount, std::nullopt, false});
        }
        return result;
    }
    if (hidden > 0) {
        result.push_back(SwitchTargetSection{SwitchTargetSectionKind::hiddenOrMinimized(), first,
                                             hidden, std::nullopt, false});
    }
    if (applicationCount > 0) {
        result.push_back(SwitchTargetSection{SwitchTargetSectionKind::applications(), windowCount,
                                             applicationCount, std::nullopt, false});
    }
    return result;
}

}  // namespace vorsett
