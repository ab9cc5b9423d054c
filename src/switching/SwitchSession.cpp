#include "switching/SwitchSession.h"

#include <algorithm>
#include <climits>
#include <map>

#include "platform/Text.h"

namespace vorsett {
namespace {

constexpr std::uint8_t minimizedOrHidden = WindowState::minimizedBit | WindowState::hiddenBit;

bool isVisible(const WindowModel& window) {
    return (window.state.rawValue & minimizedOrHidden) == 0;
}

// A stable sort by child order, windows without one last.
void sortByChildOrder(std::vector<WindowModel>& windows) {
    std::stable_sort(windows.begin(), windows.end(), [](const auto& a, const auto& b) {
        return a.childOrder.value_or(INT64_MAX) < b.childOrder.value_or(INT64_MAX);
    });
}

}  // namespace

std::size_t RootGroupKey::hashValue() const {
    std::size_t seed = std::hash<std::string>()(bundleIdentifier);
    combineHash(seed, profileKey ? 1 : 0);
    if (profileKey) {
        combineHash(seed, std::hash<std::string>()(*profileKey));
    }
    return seed;
}

bool PhysicalContainer::anyRootCountsAsSeparateWindow() const {
    return std::any_of(roots.begin(), roots.end(),
                       [](const auto& root) { return root.countsAsSeparateWindow; });
}

bool PhysicalContainer::holdsTabs() const {
    return !explicitTabs.empty() || (roots.size() >= 2 && !anyRootCountsAsSeparateWindow());
}

std::vector<WindowModel> PhysicalContainer::tabs() const {
    if (!explicitTabs.empty()) {
        return explicitTabs;
    }
    if (anyRootCountsAsSeparateWindow()) {
        return roots;
    }
    std::vector<WindowModel> ordered = roots;
    sortByChildOrder(ordered);
    return ordered;
}

std::string SwitchSession::profileKey(const WindowModel& window) {
    if (!window.profile) {
        return {};
    }
    return window.profile->isPrivate ? privateProfileKey() : window.profile->name;
}

WindowIdentity SwitchSession::containerIdentity(const WindowModel& window) {
    if (window.containerIdentity) {
        return *window.containerIdentity;
    }
    return window.parentIdentity ? *window.parentIdentity : window.identity;
}

std::string SwitchSession::applicationKey(const WindowModel& window) {
    if (window.applicationBundleIdentifier) {
        return *window.applicationBundleIdentifier;
    }
    return "pid:" + std::to_string(window.identity.processIdentifier);
}

AppSettings::EligibleWindowTabPresentation SwitchSession::tabPresentationFor(
    const std::string& bundleIdentifier) const {
    return tabPresentationProvider
               ? tabPresentationProvider(bundleIdentifier)
               : AppSettings::defaultEligibleWindowTabPresentation(bundleIdentifier);
}

std::string SwitchSession::trimmedQuery() const {
    return trimmingWhitespace(searchQuery);
}

bool SwitchSession::searchesWithQuery() const {
    return isSearching && !trimmedQuery().empty();
}

std::optional<SwitchTargetIdentity> SwitchSession::selectedIdentity() const {
    if (selectedIndex < 0 || selectedIndex >= static_cast<int>(targets.size())) {
        return std::nullopt;
    }
    return targetIdentity(targets[selectedIndex]);
}

std::optional<SwitchSession> SwitchSession::make(
    const std::vector<WindowModel>& windows, std::vector<InstalledApplication> running,
    std::optional<std::int32_t> frontmostProcessIdentifier, SwitchDirection direction,
    std::set<std::string> collapsed, std::set<std::string> profileSplit,
    TabPresentationProvider tabPresentation, GroupsTabsByWindowProvider groupsTabsByWindow,
    bool groupsNonVisible, std::vector<ApplicationRecency> recency) {
    if (windows.empty() && running.empty()) {
        return std::nullopt;
    }
    SwitchSession session;
    session.groupsNonVisibleTargets = groupsNonVisible;
    std::unordered_set<WindowIdentity> seen;
    std::unordered_set<WindowIdentity> seenContainers;
    for (const auto& window : windows) {
        if (!seen.insert(window.identity).second) {
            continue;
        }
        session.allWindows.push_back(window);
        session.detailTargetOrder.push_back(window.identity);
        const WindowIdentity container = containerIdentity(window);
        if (seenContainers.insert(container).second) {
            session.containerRecencyOrder.push_back(container);
        }
    }
    session.runningApplications = std::move(running);
    session.applicationRecency = std::move(recency);
    session.collapsedBundleIdentifiers = std::move(collapsed);
    session.profileSplitBundleIdentifiers = std::move(profileSplit);
    session.tabPresentationProvider = std::move(tabPresentation);
    session.groupsTabsByWindowProvider = std::move(groupsTabsByWindow);
    if (groupsNonVisible) {
        std::stable_partition(session.allWindows.begin(), session.allWindows.end(), isVisible);
    }
    session.rebuildIndexes();
    session.rebuildTargets(std::nullopt, std::nullopt, {});
    session.selectInitialTarget(windows, frontmostProcessIdentifier, direction);
    return session;
}

void SwitchSession::selectInitialTarget(const std::vector<WindowModel>& windows,
                                        std::optional<std::int32_t> frontmost,
                                        SwitchDirection direction) {
    const int n = static_cast<int>(targets.size());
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
        currentTargetIdentity = targetIdentity(targets[*frontApplication]);
    } else if (!windows.empty()) {
        std::vector<SwitchTargetIdentity> candidates = {
            SwitchTargetIdentity::forWindow(windows.front().identity)};
        const SwitchTarget first = windows.front();
        if (auto root = rootLevelIdentity(&first)) {
            candidates.push_back(*root);
        }
        for (const auto& candidate : candidates) {
            if (targetIndicesByIdentity.contains(candidate)) {
                currentTargetIdentity = candidate;
                break;
            }
        }
    }

    const int step = direction == SwitchDirection::forward ? 1 : -1;
    if (frontApplication && n >= 2) {
        if (!groupsNonVisibleTargets) {
            selectedIndex = (*frontApplication + step + n) % n;
        } else {
            selectedIndex = direction == SwitchDirection::forward ? 0 : n - 1;
        }
        return;
    }
    if (n < 2 || windows.empty()) {
        return;
    }
    std::vector<SwitchTargetIdentity> order;
    std::unordered_set<SwitchTargetIdentity> listed;
    for (const auto& window : windows) {
        const SwitchTarget target = window;
        const auto root = rootLevelIdentity(&target);
        if (root && targetIndicesByIdentity.contains(*root) && listed.insert(*root).second) {
            order.push_back(*root);
        }
    }
    if (order.empty()) {
        return;
    }
    if (order.size() == 1 || !groupsNonVisibleTargets) {
        selectedIndex = (targetIndicesByIdentity.at(order.front()) + step + n) % n;
        return;
    }
    selectedIndex =
        targetIndicesByIdentity.at(direction == SwitchDirection::forward ? order[1] : order.back());
}

void SwitchSession::rebuildIndexes() {
    scopedSearch.reset();
    globalSearchMatches.reset();

    windowsByIdentity.clear();
    for (const auto& window : allWindows) {
        windowsByIdentity.try_emplace(window.identity, window);
    }
    rootWindows.clear();
    for (const auto& window : allWindows) {
        if (window.destinationKind != WindowDestinationKind::nestedTab) {
            rootWindows.push_back(window);
        }
    }

    childrenByParentIdentity.clear();
    std::unordered_map<WindowIdentity, std::vector<WindowModel>> tabsByContainer;
    for (const auto& window : allWindows) {
        if (window.parentIdentity) {
            childrenByParentIdentity[*window.parentIdentity].push_back(window);
        }
        if (window.destinationKind == WindowDestinationKind::nestedTab) {
            tabsByContainer[containerIdentity(window)].push_back(window);
        }
    }
    for (auto& [parent, children] : childrenByParentIdentity) {
        sortByChildOrder(children);
    }
    for (auto& [container, tabs] : tabsByContainer) {
        sortByChildOrder(tabs);
    }

    // Physical containers per application, in container recency order.
    std::unordered_map<WindowIdentity, std::size_t> recencyPosition;
    for (std::size_t i = 0; i < containerRecencyOrder.size(); ++i) {
        recencyPosition.try_emplace(containerRecencyOrder[i], i);
    }
    containersByBundleIdentifier.clear();
    containersByIdentity.clear();
    std::vector<std::string> applicationOrder;
    for (const auto& window : rootWindows) {
        const std::string key = applicationKey(window);
        auto [entry, inserted] = containersByBundleIdentifier.try_emplace(key);
        if (inserted) {
            applicationOrder.push_back(key);
        }
        auto& containers = entry->second;
        const WindowIdentity container = containerIdentity(window);
        auto found = std::find_if(containers.begin(), containers.end(),
                                  [&](const auto& c) { return c.identity == container; });
        if (found == containers.end()) {
            PhysicalContainer made;
            made.identity = container;
            if (auto tabs = tabsByContainer.find(container); tabs != tabsByContainer.end()) {
                made.explicitTabs = tabs->second;
            }
            containers.push_back(std::move(made));
            found = containers.end() - 1;
        }
        found->roots.push_back(window);
    }
    for (const auto& key : applicationOrder) {
        auto& containers = containersByBundleIdentifier[key];
        std::stable_sort(containers.begin(), containers.end(), [&](const auto& a, const auto& b) {
            const auto positionOf = [&](const WindowIdentity& identity) {
                const auto found = recencyPosition.find(identity);
                return found == recencyPosition.end() ? SIZE_MAX : found->second;
            };
            return positionOf(a.identity) < positionOf(b.identity);
        });
        for (const auto& container : containers) {
            containersByIdentity.try_emplace(container.identity, container);
        }
    }

    collapseRootWindows();
    assignWindowOrdinals();
    rebuildCounts();
}

std::optional<WindowModel> SwitchSession::rootLevelWindow(
    const WindowModel& window, std::unordered_set<WindowIdentity>& seen) const {
    if (window.applicationBundleIdentifier) {
        const std::string& bundle = *window.applicationBundleIdentifier;
        const auto found = containersByIdentity.find(containerIdentity(window));
        if (found != containersByIdentity.end() && found->second.holdsTabs()) {
            const PhysicalContainer& container = found->second;
            if (!collapsedBundleIdentifiers.contains(bundle) &&
                tabPresentationFor(bundle) ==
                    AppSettings::EligibleWindowTabPresentation::separate) {
                for (const auto& tab : container.tabs()) {
                    if (tab.identity == window.identity) {
                        return window;
                    }
                }
                return std::nullopt;
            }
            if (!seen.insert(container.identity).second || container.roots.empty()) {
                return std::nullopt;
            }
            for (const auto& root : container.roots) {
                if (root.identity == container.identity) {
                    return root;
                }
            }
            if (auto host = container.roots.front().hostWindowModel()) {
                return host;
            }
            return container.roots.front();
        }
    }
    if (window.destinationKind == WindowDestinationKind::nestedTab) {
        return std::nullopt;
    }
    return window;
}

std::vector<WindowModel> SwitchSession::rootLevelWindows() const {
    std::vector<WindowModel> result;
    std::unordered_set<WindowIdentity> seen;
    for (const auto& window : allWindows) {
        if (auto row = rootLevelWindow(window, seen)) {
            result.push_back(std::move(*row));
        }
    }
    return result;
}

void SwitchSession::collapseRootWindows() {
    const std::vector<WindowModel> level = rootLevelWindows();
    std::unordered_map<RootGroupKey, std::vector<const WindowModel*>> groups;
    for (const auto& window : level) {
        if (auto key = collapsedGroupKey(window)) {
            groups[*key].push_back(&window);
        }
    }
    rootIdentitiesByGroupKey.clear();
    collapsedWindows.clear();
    for (const auto& window : level) {
        const auto key = collapsedGroupKey(window);
        const auto group = key ? groups.find(*key) : groups.end();
        if (group == groups.end()) {
            collapsedWindows.push_back(window);
            continue;
        }
        if (rootIdentitiesByGroupKey.contains(*key)) {
            continue;
        }
        rootIdentitiesByGroupKey.emplace(*key, window.identity);
        const auto& members = group->second;
        if (members.size() < 2) {
            collapsedWindows.push_back(window);
            continue;
        }
        // The group is minimized or hidden only when all its windows are.
        std::uint8_t state = 0xFF;
        for (const auto* member : members) {
            state &= member->state.rawValue;
        }
        std::optional<std::string> title;
        if (key->profileKey) {
            title = key->profileKey->empty() || !window.profile
                        ? window.applicationName
                        : window.applicationName + " \u00B7 " + window.profile->name;
        }
        collapsedWindows.push_back(window.makeCollapsedWindowModel(
            static_cast<std::int64_t>(members.size()), std::move(title), WindowState(state)));
    }
}

void SwitchSession::assignWindowOrdinals() {
    // Applications are walked in key order rather than hash order, so that a
    // run never depends on hashing.
    std::vector<const std::string*> keys;
    for (const auto& [key, containers] : containersByBundleIdentifier) {
        keys.push_back(&key);
    }
    std::sort(keys.begin(), keys.end(), [](const auto* a, const auto* b) { return *a < *b; });
    for (const auto* key : keys) {
        for (const auto& container : containersByBundleIdentifier.at(*key)) {
            std::string profile;
            if (!container.roots.empty()) {
                profile = profileKey(container.roots.front());
            } else if (!container.explicitTabs.empty()) {
                profile = profileKey(container.explicitTabs.front());
            }
            for (const RootGroupKey& group :
                 {RootGroupKey{*key, std::nullopt}, RootGroupKey{*key, profile}}) {
                auto& ordinals = windowOrdinalsByScope[group];
                if (ordinals.contains(container.identity)) {
                    continue;
                }
                int largest = 0;
                for (const auto& [identity, ordinal] : ordinals) {
                    largest = std::max(largest, ordinal);
                }
                ordinals.emplace(container.identity, largest + 1);
            }
        }
    }
}

ApplicationWindowCounts SwitchSession::applicationWindowCounts(
    const std::vector<PhysicalContainer>& containers) {
    ApplicationWindowCounts counts;
    for (const auto& container : containers) {
        const bool separate = container.anyRootCountsAsSeparateWindow();
        counts.windowCount += separate ? static_cast<int>(container.roots.size()) : 1;
        if (!container.explicitTabs.empty()) {
            counts.tabCount += static_cast<int>(container.explicitTabs.size());
        } else if (!separate && container.roots.size() >= 2) {
            counts.tabCount += static_cast<int>(container.roots.size());
        }
    }
    return counts;
}

void SwitchSession::rebuildCounts() {
    applicationCountsByBundleIdentifier.clear();
    nativeTabIdentities.clear();
    groupedCountsByIdentity.clear();
    for (const auto& window : allWindows) {
        if (!window.applicationBundleIdentifier ||
            applicationCountsByBundleIdentifier.contains(*window.applicationBundleIdentifier)) {
            continue;
        }
        const std::string& bundle = *window.applicationBundleIdentifier;
        const auto found = containersByBundleIdentifier.find(bundle);
        const std::vector<PhysicalContainer> none;
        const auto& containers = found == containersByBundleIdentifier.end() ? none : found->second;
        applicationCountsByBundleIdentifier.emplace(bundle, applicationWindowCounts(containers));
        for (const auto& container : containers) {
            if (container.explicitTabs.empty() && container.roots.size() >= 2 &&
                !container.anyRootCountsAsSeparateWindow()) {
                for (const auto& root : container.roots) {
                    nativeTabIdentities.insert(root.identity);
                }
            }
        }
    }
    for (const auto& row : collapsedWindows) {
        if (row.collapsedWindowCount <= 1 || !row.applicationBundleIdentifier ||
            !collapsedBundleIdentifiers.contains(*row.applicationBundleIdentifier)) {
            continue;
        }
        const std::string& bundle = *row.applicationBundleIdentifier;
        const SwitchScope groupScope = profileSplitBundleIdentifiers.contains(bundle)
                                           ? SwitchScope::profile(bundle, profileKey(row))
                                           : SwitchScope::application(bundle);
        groupedCountsByIdentity[SwitchTargetIdentity::forWindow(row.identity)] =
            applicationWindowCounts(
                containers(groupScope).value_or(std::vector<PhysicalContainer>()));
    }
}

SwitchScope SwitchSession::effectiveScope() const {
    return searchesWithQuery() ? searchDomain.scope() : scope;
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
        if (auto found = rootIdentitiesByGroupKey.find(*key);
            found != rootIdentitiesByGroupKey.end()) {
            return SwitchTargetIdentity::forWindow(found->second);
        }
    }
    if (window->applicationBundleIdentifier &&
        !collapsedBundleIdentifiers.contains(*window->applicationBundleIdentifier) &&
        tabPresentationFor(*window->applicationBundleIdentifier) ==
            AppSettings::EligibleWindowTabPresentation::separate) {
        return SwitchTargetIdentity::forWindow(window->identity);
    }
    if (auto found = containersByIdentity.find(containerIdentity(*window));
        found != containersByIdentity.end() && found->second.holdsTabs()) {
        return SwitchTargetIdentity::forWindow(found->second.identity);
    }
    return SwitchTargetIdentity::forWindow(window->parentIdentity ? *window->parentIdentity
                                                                  : window->identity);
}

}  // namespace vorsett
