#include <algorithm>
#include <climits>

#include "platform/Log.h"
#include "platform/Strings.h"
#include "switching/SwitchSession.h"

namespace vorsett {
namespace {

constexpr std::uint8_t minimizedOrHidden = WindowState::minimizedBit | WindowState::hiddenBit;

bool isHiddenOrMinimized(const WindowModel& window) {
    return (window.state.rawValue & minimizedOrHidden) != 0;
}

const Logger& sessionLog() {
    static const Logger logger("SwitchSession");
    return logger;
}

std::vector<ApplicationTarget> applicationTargets(
    const std::vector<InstalledApplication>& applications, ApplicationTargetSource source) {
    std::vector<ApplicationTarget> result;
    result.reserve(applications.size());
    for (const auto& application : applications) {
        result.push_back(ApplicationTarget{application, source});
    }
    return result;
}

}  // namespace

bool SwitchSession::isBrowsingRoot() const {
    return !searchesWithQuery() && scope.isRoot();
}

std::vector<WindowModel> SwitchSession::scopeWindows(const SwitchScope& forScope) const {
    if (forScope.isRoot()) {
        return collapsedWindows;
    }
    std::vector<WindowModel> candidates;
    if (forScope.kind == SwitchScope::Kind::window) {
        candidates = children(forScope.window);
    } else {
        for (const auto& container :
             containers(forScope).value_or(std::vector<PhysicalContainer>())) {
            const auto tabs = container.tabs();
            candidates.insert(candidates.end(), tabs.begin(), tabs.end());
        }
    }
    std::unordered_set<WindowIdentity> candidateIdentities;
    for (const auto& candidate : candidates) {
        candidateIdentities.insert(candidate.identity);
    }
    std::vector<WindowIdentity> order;
    if (groupedScopeSnapshot && groupedScopeSnapshot->scope == forScope &&
        groupedScopeSnapshot->showsTree) {
        for (const auto& group : groupedScopeSnapshot->groups) {
            order.insert(order.end(), group.targets.begin(), group.targets.end());
        }
    } else {
        order = detailTargetOrder;
    }
    std::vector<WindowModel> result;
    for (const auto& identity : order) {
        if (!candidateIdentities.contains(identity)) {
            continue;
        }
        if (auto found = windowsByIdentity.find(identity); found != windowsByIdentity.end()) {
            result.push_back(found->second);
        }
    }
    return result;
}

void SwitchSession::rebuildTargets(std::optional<SwitchTargetIdentity> preferring,
                                   std::optional<std::string> preferredBundleIdentifier,
                                   const std::vector<SwitchTargetIdentity>& fallbackIdentities) {
    std::vector<WindowModel> windows;
    std::vector<ApplicationTarget> applications;
    if (searchesWithQuery()) {
        switch (searchDomain.kind) {
            case SearchDomain::Kind::application:
            case SearchDomain::Kind::profile:
                windows = scopedSearchWindows(true);
                break;
            case SearchDomain::Kind::window:
                windows = scopedSearchWindows(false);
                break;
            case SearchDomain::Kind::global:
                windows = globalSearchWindows();
                // Ranked matches mix hidden and minimized windows in among
                // the visible ones; the section of hidden and minimized
                // windows must cover them alone, so they move behind the
                // visible matches, each part keeping its rank order.
                if (groupsNonVisibleTargets) {
                    std::stable_partition(windows.begin(), windows.end(),
                                          [](const auto& w) { return !isHiddenOrMinimized(w); });
                }
                applications =
                    applicationTargets(searchApplications, ApplicationTargetSource::searchResult);
                break;
        }
    } else {
        const SwitchScope current = effectiveScope();
        windows = scopeWindows(current);
        if (current.isRoot()) {
            applications = applicationTargets(runningApplications,
                                              ApplicationTargetSource::runningWithoutWindows);
        }
    }

    if (!groupsNonVisibleTargets && isBrowsingRoot()) {
        targets = mergedByRecency(windows, applications);
    } else {
        targets.clear();
        targets.reserve(windows.size() + applications.size());
        targets.insert(targets.end(), windows.begin(), windows.end());
        targets.insert(targets.end(), applications.begin(), applications.end());
    }
    targetIndicesByIdentity.clear();
    for (int i = 0; i < static_cast<int>(targets.size()); ++i) {
        targetIndicesByIdentity.try_emplace(targetIdentity(targets[i]), i);
    }
    sections = makeSections(windows, static_cast<int>(applications.size()));
    rebuildChildCounts();

    std::optional<int> index = selectionIndex(preferring, preferredBundleIdentifier);
    if (!index) {
        for (const auto& fallback : fallbackIdentities) {
            if (auto found = targetIndicesByIdentity.find(fallback);
                found != targetIndicesByIdentity.end()) {
                index = found->second;
                break;
            }
        }
    }
    selectedIndex = index.value_or(0);
    hoveredIndex.reset();
}

std::optional<int> SwitchSession::selectionIndex(
    const std::optional<SwitchTargetIdentity>& preferring,
    const std::optional<std::string>& bundleIdentifier) const {
    if (preferring) {
        if (auto found = targetIndicesByIdentity.find(*preferring);
            found != targetIndicesByIdentity.end()) {
            return found->second;
        }
    }
    if (bundleIdentifier) {
        for (int i = 0; i < static_cast<int>(targets.size()); ++i) {
            if (targetBundleIdentifier(targets[i]) == bundleIdentifier) {
                return i;
            }
        }
    }
    return std::nullopt;
}

void SwitchSession::rebuildChildCounts() {
    childCountsByIdentity.clear();
    for (const auto& target : targets) {
        const WindowModel* window = targetWindow(target);
        if (window == nullptr) {
            continue;
        }
        int count = 0;
        if (window->collapsedWindowCount >= 2) {
            count = static_cast<int>(window->collapsedWindowCount);
        } else if (auto children = childrenByParentIdentity.find(window->identity);
                   children != childrenByParentIdentity.end() && !children->second.empty()) {
            count = static_cast<int>(children->second.size());
        } else if (auto container = containersByIdentity.find(window->identity);
                   container != containersByIdentity.end()) {
            const PhysicalContainer& c = container->second;
            if (!c.explicitTabs.empty()) {
                count = static_cast<int>(c.explicitTabs.size());
            } else if (c.roots.size() >= 2 && !c.anyRootCountsAsSeparateWindow()) {
                count = static_cast<int>(c.roots.size());
            }
        }
        if (count == 0) {
            continue;
        }
        if (!childCountsByIdentity
                 .try_emplace(SwitchTargetIdentity::forWindow(window->identity), count)
                 .second) {
            sessionLog().fault("Duplicate switch target identity while counting children");
        }
    }
}

std::vector<SwitchTarget> SwitchSession::rootTargets() const {
    const auto applications =
        applicationTargets(runningApplications, ApplicationTargetSource::runningWithoutWindows);
    if (!groupsNonVisibleTargets) {
        return mergedByRecency(collapsedWindows, applications);
    }
    std::vector<SwitchTarget> result(collapsedWindows.begin(), collapsedWindows.end());
    result.insert(result.end(), applications.begin(), applications.end());
    return result;
}

std::vector<SwitchTarget> SwitchSession::mergedByRecency(
    const std::vector<WindowModel>& windows,
    const std::vector<ApplicationTarget>& applications) const {
    const int windowCount = static_cast<int>(allWindows.size());
    std::unordered_map<WindowIdentity, int> positionOfIdentity;
    std::unordered_map<WindowIdentity, int> positionOfContainer;
    for (int i = 0; i < windowCount; ++i) {
        positionOfIdentity.try_emplace(allWindows[i].identity, i);
        positionOfContainer.try_emplace(containerIdentity(allWindows[i]), i);
    }
    std::unordered_map<std::int32_t, int> recencyIndex;
    for (int r = 0; r < static_cast<int>(applicationRecency.size()); ++r) {
        recencyIndex.try_emplace(applicationRecency[r].processIdentifier, r);
    }

    struct Ranked {
        const ApplicationTarget* application;
        int rank;
        int tieBreak;
    };
    std::vector<Ranked> ranked;
    for (int j = 0; j < static_cast<int>(applications.size()); ++j) {
        const auto& application = applications[j];
        const auto pid = application.application.processIdentifier;
        const auto entry = pid ? recencyIndex.find(*pid) : recencyIndex.end();
        if (entry == recencyIndex.end()) {
            ranked.push_back({&application, INT_MAX, j});
            continue;
        }
        int rank = windowCount;
        if (const auto& older = applicationRecency[entry->second].nextOlderWindowIdentity) {
            if (auto found = positionOfIdentity.find(*older); found != positionOfIdentity.end()) {
                rank = found->second;
            }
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
        int position = windowCount;
        if (auto found = positionOfIdentity.find(window.identity);
            found != positionOfIdentity.end()) {
            position = found->second;
        } else if (auto container = positionOfContainer.find(containerIdentity(window));
                   container != positionOfContainer.end()) {
            position = container->second;
        }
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
    const std::vector<WindowModel>& windows, int applicationCount) const {
    std::vector<SwitchTargetSection> result;
    const int windowCount = static_cast<int>(windows.size());
    if (showsTree()) {
        for (const auto& group : groupedScopeSnapshot->groups) {
            const auto container = containersByIdentity.find(group.identity);
            if (container == containersByIdentity.end()) {
                continue;
            }
            int start = 0;
            while (start < windowCount && !(containerIdentity(windows[start]) == group.identity)) {
                ++start;
            }
            if (start == windowCount) {
                continue;
            }
            int count = 0;
            while (start + count < windowCount &&
                   containerIdentity(windows[start + count]) == group.identity) {
                ++count;
            }
            const int ordinal = windowOrdinal(group.identity).value_or(1);
            result.push_back(
                SwitchTargetSection{SwitchTargetSectionKind::windowTabs(
                                        group.identity, localizedFormat("window_ordinal", ordinal)),
                                    start, count, static_cast<int>(container->second.tabs().size()),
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
        if (isHiddenOrMinimized(windows[i])) {
            ++hidden;
            first = std::min(first, i);
        }
    }
    if (!groupsNonVisibleTargets) {
        if (!isBrowsingRoot() && applicationCount > 0) {
            result.push_back(SwitchTargetSection{SwitchTargetSectionKind::applications(),
                                                 windowCount, applicationCount, std::nullopt,
                                                 false});
        }
        return result;
    }
    if (!isSearching) {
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
