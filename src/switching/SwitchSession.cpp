#include "switching/SwitchSession.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "platform/Confinement.h"
#include "platform/FaultInjection.h"
#include "platform/Text.h"
#include "settings/AppSettings.h"

namespace vorsett {
std::vector<WindowRecord> makeWindowRecords(std::vector<WindowModel> windows) {
    std::vector<WindowRecord> records;
    records.reserve(windows.size());
    for (auto& window : windows) {
        records.push_back(std::make_shared<const WindowModel>(std::move(window)));
    }
    return records;
}

EligibleWindowTabPresentation SwitchSession::tabPresentationFor(
    const std::string& bundleIdentifier) const {
    return tabPresentationProvider_
               ? tabPresentationProvider_(bundleIdentifier)
               : AppSettings::defaultEligibleWindowTabPresentation(bundleIdentifier);
}

std::string SwitchSession::trimmedQuery() const {
    return trimmingWhitespace(searchQuery_);
}

bool SwitchSession::searchesWithQuery() const {
    return isSearching_ && !trimmedQuery().empty();
}

std::optional<SwitchTargetIdentity> SwitchSession::selectedIdentity() const {
    if (selectedIndex_ < 0 || selectedIndex_ >= static_cast<int>(rows_.targets.size())) {
        return std::nullopt;
    }
    return targetIdentity(rows_.targets[selectedIndex_]);
}

std::optional<int> SwitchSession::targetIndex(const SwitchTargetIdentity& identity) const {
    if (identity.kind == SwitchTargetIdentity::Kind::window) {
        if (!rows_.windowIndexByPosition.empty()) {
            if (const auto position = rows_.positionsOf->recencyPosition(identity.window)) {
                const std::uint32_t index =
                    rows_.windowIndexByPosition[static_cast<std::size_t>(*position)];
                if (index != SwitchSessionIndexes::unknownPosition) {
                    return static_cast<int>(index);
                }
            }
        }
        const auto found = rows_.otherWindowIndices.find(identity.window);
        return found ? std::optional<int>(static_cast<int>(*found)) : std::nullopt;
    }
    const auto found = rows_.applicationIndices.find(identity.url);
    if (found == rows_.applicationIndices.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::optional<SwitchSession> SwitchSession::make(Inputs inputs) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (inputs.windows.empty() && inputs.runningApplications.empty()) {
        return std::nullopt;
    }
    SwitchSession session;
    session.nonVisibleTargets_ = inputs.nonVisibleTargets;

    // The session holds the records through one owner, the list they came
    // in: its many copies of them then count references in one place
    // instead of in each record, which at tens of thousands of records
    // would each be a cache miss.
    const auto given = std::make_shared<const std::vector<WindowRecord>>(std::move(inputs.windows));
    // Later records of an identity already seen are dropped everywhere. What
    // the indexes read of each record is read here, in the one pass over
    // the records.
    SwitchSessionIndexes::WindowList list;
    list.allWindows.reserve(given->size());
    list.detailTargetOrder.reserve(given->size());
    list.facts.reserve(given->size());
    // The tables that tell repeats apart are the positions of the two
    // orders, which the indexes take over.
    list.detailPositions.reserve(given->size());
    // Containers are fewer than windows but can be most of them; a table
    // that grew midway would be filled twice.
    list.containerRecencyOrder.reserve(given->size());
    list.containerRecencyPositions.reserve(given->size());
    // Application numbers by bundle identifier (viewed: the records outlive
    // the build), else by process.
    std::unordered_map<std::string_view, std::uint32_t> byBundle;
    std::unordered_map<std::int32_t, std::uint32_t> byProcess;
    std::unordered_map<std::int32_t, std::pair<std::string_view, std::uint32_t>>
        lastBundleOfProcess;
    // The records and the tables' slots are scattered in memory: each is
    // asked for a few windows ahead, so that the misses overlap rather than
    // stall the loop one after another.
    constexpr std::size_t ahead = prefetchDistance;
    for (std::size_t i = 0; i < given->size(); ++i) {
        if (i + 2 * ahead < given->size()) {
            prefetchListedFields((*given)[i + 2 * ahead].get());
        }
        if (i + ahead < given->size()) {
            const WindowModel& next = *(*given)[i + ahead];
            list.detailPositions.prefetch(next.identity);
            list.containerRecencyPositions.prefetch(containerIdentityOf(next));
            if (next.applicationBundleIdentifier) {
                __builtin_prefetch(next.applicationBundleIdentifier->data());
            }
        }
        const WindowRecord& window = (*given)[i];
        assert(window && "a session's window records are never null");
        const auto detail = static_cast<std::uint32_t>(list.detailTargetOrder.size());
        if (!list.detailPositions.tryEmplace(window->identity, detail).second) {
            continue;
        }
        list.allWindows.emplace_back(given, window.get());
        list.detailTargetOrder.push_back(window->identity);
        const WindowIdentity container = containerIdentityOf(*window);
        const auto recency = static_cast<std::uint32_t>(list.containerRecencyOrder.size());
        const auto [number, added] = list.containerRecencyPositions.tryEmplace(container, recency);
        if (added) {
            list.containerRecencyOrder.push_back(container);
        }
        const auto next = static_cast<std::uint32_t>(byBundle.size() + byProcess.size());
        std::uint32_t application = next;
        if (const auto& bundle = window->applicationBundleIdentifier) {
            // A process nearly always has one bundle identifier: comparing
            // with the one it had last is cheaper than hashing it again.
            auto& last =
                lastBundleOfProcess
                    .try_emplace(window->identity.processIdentifier, std::string_view(), UINT32_MAX)
                    .first->second;
            if (last.second != UINT32_MAX && last.first == *bundle) {
                application = last.second;
            } else {
                application = byBundle.try_emplace(*bundle, next).first->second;
                last = {*bundle, application};
            }
        } else {
            application =
                byProcess.try_emplace(window->identity.processIdentifier, next).first->second;
        }
        list.facts.push_back(WindowFacts{detail, number, application, WindowFacts::flagsOf(*window),
                                         window->childOrder.value_or(INT64_MAX)});
    }
    session.runningApplications_ = std::move(inputs.runningApplications);
    session.applicationRecency_ = std::move(inputs.applicationRecency);
    session.tabPresentationProvider_ = std::move(inputs.tabPresentationProvider);
    session.groupsTabsByWindowProvider_ = std::move(inputs.groupsTabsByWindowProvider);
    if (session.nonVisibleTargets_ == NonVisibleTargets::groupedLast) {
        // Visible windows first, each part keeping its order: the visible
        // ones move up in place, only the hidden ones (usually few) are set
        // aside and put back after them.
        std::vector<WindowRecord> hiddenWindows;
        std::vector<WindowFacts> hiddenFacts;
        std::size_t visible = 0;
        for (std::size_t i = 0; i < list.facts.size(); ++i) {
            if (list.facts[i].has(WindowFacts::minimizedOrHidden)) {
                hiddenWindows.push_back(std::move(list.allWindows[i]));
                hiddenFacts.push_back(list.facts[i]);
            } else {
                if (visible != i) {
                    list.allWindows[visible] = std::move(list.allWindows[i]);
                    list.facts[visible] = list.facts[i];
                }
                ++visible;
            }
        }
        std::move(hiddenWindows.begin(), hiddenWindows.end(), list.allWindows.begin() + visible);
        std::copy(hiddenFacts.begin(), hiddenFacts.end(), list.facts.begin() + visible);
    }
    session.rebuildIndexes(std::move(list),
                           SessionGrouping{std::move(inputs.collapsedBundleIdentifiers),
                                           std::move(inputs.profileSplitBundleIdentifiers)});
    session.rebuildTargets(std::nullopt, std::nullopt, {});
    session.selectInitialTarget(*given, inputs.frontmostProcessIdentifier, inputs.direction);
    return session;
}

void SwitchSession::selectInitialTarget(const std::vector<WindowRecord>& windows,
                                        std::optional<std::int32_t> frontmost,
                                        SwitchDirection direction) {
    const auto& targets = rows_.targets;
    const int n = static_cast<int>(targets.size());
    const bool groupsNonVisible = nonVisibleTargets_ == NonVisibleTargets::groupedLast;
    const auto frontmostApplicationIndex = [&]() -> std::optional<int> {
        if (!frontmost) {
            return std::nullopt;
        }
        for (int i = 0; i < n; ++i) {
            const auto* application = targetApplication(targets[i]);
            if (application && application->application.processIdentifier == frontmost) {
                return i;
            }
        }
        return std::nullopt;
    };

    // The row that stands for what the user was on.
    const auto frontApplication = n > 0 ? frontmostApplicationIndex() : std::nullopt;
    if (frontApplication) {
        currentTargetIdentity_ = targetIdentity(targets[*frontApplication]);
    } else if (!windows.empty()) {
        std::vector<SwitchTargetIdentity> candidates = {
            SwitchTargetIdentity::forWindow(windows.front()->identity)};
        const SwitchTarget first = windows.front();
        if (auto root = rootLevelIdentity(&first)) {
            candidates.push_back(*root);
        }
        for (const auto& candidate : candidates) {
            if (targetIndex(candidate)) {
                currentTargetIdentity_ = candidate;
                break;
            }
        }
    }

    const int step = direction == SwitchDirection::forward ? 1 : -1;
    if (frontApplication && n >= 2) {
        if (!groupsNonVisible) {
            selectedIndex_ = (*frontApplication + step + n) % n;
        } else {
            selectedIndex_ = direction == SwitchDirection::forward ? 0 : n - 1;
        }
        return;
    }
    if (n < 2 || windows.empty()) {
        return;
    }
    // The rows standing for the windows, in window order, each once. Only
    // the first one or two are needed unless the last one is.
    const std::size_t needed = !groupsNonVisible                       ? 1
                               : direction == SwitchDirection::forward ? 2
                                                                       : SIZE_MAX;
    std::vector<SwitchTargetIdentity> order;
    TargetIdentitySet listed;
    for (const auto& window : windows) {
        const SwitchTarget target = window;
        const auto root = rootLevelIdentity(&target);
        if (root && targetIndex(*root) &&
            (listed.insert(*root).second || VORSETT_INJECTED_FAULT(firstSelectionRepeatsRow))) {
            order.push_back(*root);
            if (order.size() == needed) {
                break;
            }
        }
    }
    if (order.empty()) {
        return;
    }
    if (order.size() == 1 || !groupsNonVisible) {
        selectedIndex_ = (*targetIndex(order.front()) + step + n) % n;
        return;
    }
    selectedIndex_ = *targetIndex(direction == SwitchDirection::forward ? order[1] : order.back());
}

void SwitchSession::rebuildIndexes(SwitchSessionIndexes::WindowList list,
                                   SessionGrouping grouping) {
    VORSETT_ASSERT_MAIN_QUEUE();
    // The cached search results belong to the old indexes; the global search
    // index stays, as it depends only on the windows (a refresh replaces it).
    scopedSearch_.reset();
    globalSearchMatches_.reset();
    indexes_ =
        SwitchSessionIndexes::build(std::move(list), std::move(grouping), tabPresentationProvider_);
    ordinals_.assign(indexes_);
}

SwitchScope SwitchSession::effectiveScope() const {
    return searchesWithQuery() ? searchDomain_.scope() : scope_;
}

std::optional<SwitchTargetIdentity> SwitchSession::rootLevelIdentity(
    const SwitchTarget* target) const {
    if (target == nullptr) {
        return std::nullopt;
    }
    const WindowModel* window = targetWindow(*target);
    if (window == nullptr) {
        return targetIdentity(*target);
    }
    if (auto key = collapsedGroupKey(*window)) {
        if (auto root = indexes().rootIdentity(*key)) {
            return SwitchTargetIdentity::forWindow(*root);
        }
    }
    if (window->applicationBundleIdentifier &&
        indexes().listsTabsSeparately(*window->applicationBundleIdentifier)) {
        return SwitchTargetIdentity::forWindow(window->identity);
    }
    if (const auto* container = indexes().container(containerIdentityOf(*window));
        container != nullptr && container->holdsTabs()) {
        return SwitchTargetIdentity::forWindow(container->identity());
    }
    return SwitchTargetIdentity::forWindow(window->parentIdentity ? *window->parentIdentity
                                                                  : window->identity);
}

std::optional<RootGroupKey> SwitchSession::collapsedGroupKey(const WindowModel& window) const {
    return indexes().collapsedGroupKey(window);
}

std::optional<std::vector<const PhysicalContainer*>> SwitchSession::containers(
    const SwitchScope& forScope) const {
    return indexes().containersIn(forScope);
}

}  // namespace vorsett
