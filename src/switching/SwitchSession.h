#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/AppSettings.h"
#include "inventory/MRUStore.h"
#include "inventory/WindowModel.h"
#include "switching/InstalledApplication.h"
#include "switching/SwitchModel.h"
#include "switching/TargetSearch.h"

namespace vorsett {

// A group of root-level windows: an application (no profile key) or one
// profile of it (a profile key, possibly empty).
struct RootGroupKey {
    std::string bundleIdentifier;
    std::optional<std::string> profileKey;

    friend bool operator==(const RootGroupKey&, const RootGroupKey&) = default;
    std::size_t hashValue() const;
};

}  // namespace vorsett

template <>
struct std::hash<vorsett::RootGroupKey> {
    std::size_t operator()(const vorsett::RootGroupKey& key) const { return key.hashValue(); }
};

namespace vorsett {

// One physical window of an application: its root windows (the window, or
// native tabs and destinations sharing it) and its nested tabs.
struct PhysicalContainer {
    WindowIdentity identity;
    std::vector<WindowModel> roots;
    std::vector<WindowModel> explicitTabs;

    // Explicit tabs, or at least two roots none of which counts as a window
    // of its own.
    bool holdsTabs() const;
    bool anyRootCountsAsSeparateWindow() const;
    // The explicit tabs; else the roots as they are when one counts as a
    // separate window; else the roots by child order.
    std::vector<WindowModel> tabs() const;
};

// The model of one opening of the overlay: the windows it was opened with,
// the rows shown and their sections, the scope being browsed, the search and
// the selection. A value owned by the overlay's controller and changed in
// place on the main thread; every command ends by rebuilding the rows, and the
// selection survives a rebuild by identity.
class SwitchSession {
  public:
    using TabPresentationProvider =
        std::function<AppSettings::EligibleWindowTabPresentation(const std::string&)>;
    using GroupsTabsByWindowProvider = std::function<std::optional<bool>()>;

    struct ScopeSnapshot {
        SwitchScope scope;
        std::optional<SwitchTargetIdentity> selectedIdentity;
    };

    struct GroupedScopeSnapshot {
        struct Group {
            WindowIdentity identity;
            std::vector<WindowIdentity> targets;
        };
        SwitchScope scope;
        bool showsTree = false;
        std::vector<Group> groups;
    };

    struct ScopedSearch {
        SwitchScope scope;
        std::vector<WindowModel> windows;
        TargetSearchIndex<WindowIdentity> index;
    };

    // No session when there are neither windows nor running applications.
    // Empty providers stand for the defaults: the built-in tab presentation,
    // and no opinion on grouping tabs by window.
    static std::optional<SwitchSession> make(const std::vector<WindowModel>& windows,
                                             std::vector<InstalledApplication> runningApplications,
                                             std::optional<std::int32_t> frontmostProcessIdentifier,
                                             SwitchDirection direction,
                                             std::set<std::string> collapsedBundleIdentifiers,
                                             std::set<std::string> profileSplitBundleIdentifiers,
                                             TabPresentationProvider tabPresentationProvider,
                                             GroupsTabsByWindowProvider groupsTabsByWindowProvider,
                                             bool groupsNonVisibleTargets,
                                             std::vector<ApplicationRecency> applicationRecency);

    // ---- Keys -------------------------------------------------------------
    // Empty without a profile, NUL followed by "private" for a private one,
    // else the profile's name.
    static std::string profileKey(const WindowModel& window);
    static std::string privateProfileKey() { return std::string("\0private", 8); }
    static WindowIdentity containerIdentity(const WindowModel& window);
    static std::string applicationKey(const WindowModel& window);

    // ---- Construction and indexes -----------------------------------------
    void rebuildIndexes();
    SwitchScope effectiveScope() const;
    std::optional<SwitchTargetIdentity> rootLevelIdentity(const SwitchTarget* target) const;
    static ApplicationWindowCounts applicationWindowCounts(
        const std::vector<PhysicalContainer>& containers);

    // ---- Rows --------------------------------------------------------------
    void rebuildTargets(std::optional<SwitchTargetIdentity> preferring,
                        std::optional<std::string> preferredBundleIdentifier,
                        const std::vector<SwitchTargetIdentity>& fallbackIdentities);
    std::vector<SwitchTarget> rootTargets() const;
    bool isBrowsingRoot() const;
    std::vector<WindowModel> scopeWindows(const SwitchScope& scope) const;

    // ---- Selection and scopes ----------------------------------------------
    std::optional<SwitchTarget> highlightedTarget() const;
    std::optional<SwitchTarget> resolvedHighlightedTarget() const;
    std::optional<WindowModel> currentWindow(const WindowModel& window) const;
    std::optional<SwitchTargetIdentity> rootTargetIdentity() const;
    void moveSelection(SwitchDirection direction);
    bool selectApplicationKeyTarget(const std::string& bundleIdentifier);
    bool enterHighlightedScope();
    std::vector<WindowModel> children(const WindowIdentity& identity) const;
    bool leaveScope();
    void updateGrouping(std::set<std::string> collapsed, std::set<std::string> profileSplit);
    std::optional<std::vector<PhysicalContainer>> containers(const SwitchScope& scope) const;
    std::optional<RootGroupKey> collapsedGroupKey(const WindowModel& window) const;
    std::vector<WindowModel> rootWindowsOf(const std::string& bundleIdentifier,
                                           const std::string& profileKey) const;

    // ---- Presentation -------------------------------------------------------
    RootGroupKey rootGroupKey(const WindowModel& window) const;
    std::string profileTitle(const std::string& bundleIdentifier,
                             const std::string& profileKey) const;
    std::vector<std::string> windowScopePath(const WindowIdentity& identity) const;
    std::optional<std::string> scopeBundleIdentifier() const;
    std::vector<WindowModel> windowTargets() const;
    bool isScoped() const;
    bool showsTree() const;
    int scopeWindowCount() const;
    std::optional<ApplicationWindowCounts> scopeWindowCounts() const;
    std::optional<IconHandle> scopeIcon() const;
    std::optional<AppSettings::ApplicationLevel> highlightedApplicationLevel() const;
    bool highlightedApplicationHasTabs() const;
    bool highlightedRootTargetHasBundle() const;
    // In root-list order, one entry per identity (the first row's key wins),
    // so that callers may walk it.
    std::vector<std::pair<SwitchTargetIdentity, SwitchRailTargetKey>> railTargetKeys() const;
    std::optional<int> windowOrdinal(const WindowIdentity& containerIdentity) const;
    std::optional<TabPresentation> tabPresentation(const WindowModel& window) const;
    std::string windowSubtitle(const WindowModel& window) const;
    std::vector<std::string> scopePath() const;
    std::optional<std::string> searchDomainPath() const;

    // ---- Search -------------------------------------------------------------
    void beginSearch();
    void setSearchQuery(std::string query);
    bool widenSearchDomain();
    bool setSearchApplications(const std::vector<InstalledApplication>& applications);
    std::vector<WindowModel> globalSearchWindows();
    std::vector<WindowModel> scopedSearchWindows(bool includingParentPath);
    TargetSearchIndex<WindowIdentity> makeWindowSearchIndex(
        const std::vector<WindowModel>& windows) const;

    // ---- Refresh -------------------------------------------------------------
    // True when the selected row is gone (or can't be told); false when
    // nothing was selected or it is still listed.
    bool refresh(const std::vector<WindowModel>& windows,
                 std::optional<std::vector<InstalledApplication>> runningApplications,
                 std::optional<std::vector<ApplicationRecency>> applicationRecency,
                 bool preservingOrder);

    // ---- State ---------------------------------------------------------------
    std::vector<WindowModel> allWindows;
    std::vector<WindowIdentity> detailTargetOrder;
    std::unordered_map<WindowIdentity, WindowModel> windowsByIdentity;
    std::vector<WindowModel> rootWindows;
    std::vector<WindowModel> collapsedWindows;
    std::unordered_map<RootGroupKey, WindowIdentity> rootIdentitiesByGroupKey;
    std::unordered_map<std::string, std::vector<PhysicalContainer>> containersByBundleIdentifier;
    std::unordered_map<WindowIdentity, PhysicalContainer> containersByIdentity;
    std::vector<WindowIdentity> containerRecencyOrder;
    std::unordered_map<RootGroupKey, std::unordered_map<WindowIdentity, int>> windowOrdinalsByScope;
    std::unordered_map<SwitchTargetIdentity, int> targetIndicesByIdentity;
    std::optional<ScopedSearch> scopedSearch;
    std::unordered_map<WindowIdentity, std::vector<WindowModel>> childrenByParentIdentity;
    std::optional<TargetSearchIndex<WindowIdentity>> searchIndex;
    std::optional<std::pair<std::string, std::vector<WindowModel>>> globalSearchMatches;
    std::vector<InstalledApplication> runningApplications;
    std::vector<ApplicationRecency> applicationRecency;
    bool groupsNonVisibleTargets = false;
    std::vector<InstalledApplication> searchApplications;
    std::set<std::string> collapsedBundleIdentifiers;
    std::set<std::string> profileSplitBundleIdentifiers;
    TabPresentationProvider tabPresentationProvider;
    GroupsTabsByWindowProvider groupsTabsByWindowProvider;
    std::optional<GroupedScopeSnapshot> groupedScopeSnapshot;
    std::optional<RootGroupKey> railScopeRootGroupKey;
    std::vector<ScopeSnapshot> scopeHistory;
    std::optional<ScopeSnapshot> browsingSnapshotBeforeSearch;
    std::optional<SwitchTargetIdentity> currentTargetIdentity;
    std::optional<std::string> applicationKeyBundleIdentifier;
    SwitchScope scope;
    std::vector<SwitchTarget> targets;
    std::vector<SwitchTargetSection> sections;
    int selectedIndex = 0;
    std::optional<int> hoveredIndex;
    bool isSearching = false;
    std::string searchQuery;
    SearchDomain searchDomain;
    std::unordered_map<std::string, ApplicationWindowCounts> applicationCountsByBundleIdentifier;
    std::unordered_map<SwitchTargetIdentity, ApplicationWindowCounts> groupedCountsByIdentity;
    std::unordered_set<WindowIdentity> nativeTabIdentities;
    std::unordered_map<SwitchTargetIdentity, int> childCountsByIdentity;
    int globalSearchMatchCount = 0;

  private:
    SwitchSession() = default;

    AppSettings::EligibleWindowTabPresentation tabPresentationFor(
        const std::string& bundleIdentifier) const;
    std::string trimmedQuery() const;
    bool searchesWithQuery() const;
    std::optional<SwitchTargetIdentity> selectedIdentity() const;

    // Indexes.
    std::vector<WindowModel> rootLevelWindows() const;
    std::optional<WindowModel> rootLevelWindow(const WindowModel& window,
                                               std::unordered_set<WindowIdentity>& seen) const;
    void collapseRootWindows();
    void assignWindowOrdinals();
    void rebuildCounts();
    void selectInitialTarget(const std::vector<WindowModel>& windows,
                             std::optional<std::int32_t> frontmostProcessIdentifier,
                             SwitchDirection direction);

    // Rows.
    std::vector<SwitchTarget> mergedByRecency(
        const std::vector<WindowModel>& windows,
        const std::vector<ApplicationTarget>& applications) const;
    std::vector<SwitchTargetSection> makeSections(const std::vector<WindowModel>& windows,
                                                  int applicationCount) const;
    std::optional<int> selectionIndex(const std::optional<SwitchTargetIdentity>& preferring,
                                      const std::optional<std::string>& bundleIdentifier) const;
    void rebuildChildCounts();

    // Scopes.
    void enterScope(const SwitchScope& newScope);
    GroupedScopeSnapshot makeGroupedScopeSnapshot(const SwitchScope& forScope) const;
    std::vector<PhysicalContainer> snapshotContainers(const SwitchScope& forScope) const;
    std::string applicationTitle(const std::string& bundleIdentifier) const;

    // Refresh.
    void refreshGroupedScopeSnapshot();
    bool scopeStillExists(const SwitchScope& candidate) const;
    void revalidateScope();
    void revalidateSearchDomain();
};

}  // namespace vorsett
