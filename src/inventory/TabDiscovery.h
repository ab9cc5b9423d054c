#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vorsett {

// Where a tab candidate was found in a window's accessibility tree.
enum class TabCandidateSource : int {
    explicitAXTabs = 0,
    windowTabBar = 1,
    projectWindowTabBar = 2,
    editorTabBar = 3,
    settingsTabBar = 4,
    toolTabBar = 5,
    repositoryTabBar = 6,
    terminalTabBar = 7,
    terminalSplitPane = 8,
    unknown = 9,
};

// Whether a tab is switched to like a window of its own or listed under its window.
enum class TabTargetLevel { window, nested };

// The applications whose tab bars have rules of their own.
enum class TabApplicationKind { finder, intelliJ, fork, iTerm2, terminal, other };

// The raw attributes of one element that might be a tab, and where it was found.
struct TabCandidate {
    std::string role;
    std::optional<std::string> subrole;
    std::optional<std::string> title;
    std::optional<std::string> description;
    std::set<std::string> actions;
    std::optional<bool> isSelected;
    std::optional<std::string> stableElementKey;
    int64_t sourceDepth = 0;
    TabCandidateSource source = TabCandidateSource::unknown;

    friend bool operator==(const TabCandidate&, const TabCandidate&) = default;
};

// One accepted tab: a key that names its element for the rest of the run and its label,
// both trimmed and never empty.
struct TabDiscoveryRecord {
    std::string stableElementKey;
    std::string label;
    std::optional<bool> isSelected;
    TabTargetLevel level = TabTargetLevel::nested;

    friend bool operator==(const TabDiscoveryRecord&, const TabDiscoveryRecord&) = default;
};

// The roles an element may have to be taken for a tab.
const std::set<std::string>& tabCandidateRoles();

TabApplicationKind supportedTabApplicationKind(std::string_view bundleIdentifier);

// All candidates become records, or none do: a single candidate that cannot be pressed,
// has no key or has no label spoils the list, because a partial tab list would show the
// window's tabs wrongly rather than not at all.
std::optional<std::vector<TabDiscoveryRecord>> makeTabDiscoveryRecords(
    const std::vector<TabCandidate>& candidates, TabTargetLevel level);

// The native window tab bar, for applications without rules of their own.
std::optional<std::vector<TabDiscoveryRecord>> windowTabBarRecords(
    const std::vector<TabCandidate>& candidates);

std::optional<std::vector<TabDiscoveryRecord>> applicationTabRecords(
    const std::vector<TabCandidate>& candidates, TabApplicationKind kind, bool fromTabBar);

}  // namespace vorsett
