#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "inventory/MRUStore.h"
#include "inventory/WindowModel.h"
#include "settings/ApplicationPresentation.h"
#include "switching/ChildCounts.h"
#include "switching/InstalledApplication.h"
#include "switching/NarrowingTargetSearch.h"
#include "switching/SwitchModel.h"
#include "switching/SwitchSessionIndexes.h"
#include "switching/TargetSearch.h"

namespace vorsett {

// Shares plain window values as the immutable records a session holds.
std::vector<WindowRecord> makeWindowRecords(std::vector<WindowModel> windows);

// The model of one opening of the overlay: the windows it was opened with,
// the rows shown and their sections, the scope being browsed, the search and
// the selection. A value owned by the overlay's controller and changed in
// place on the main thread through its commands; every command ends by
// rebuilding the rows, and the selection survives a rebuild by identity.
class SwitchSession {
  public:
    using TabPresentationProvider = SwitchSessionIndexes::TabPresentationProvider;
    using GroupsTabsByWindowProvider = std::function<std::optional<bool>()>;

    // Where minimized and hidden windows, and applications without windows,
    // are listed at the root.
    enum class NonVisibleTargets {
        // Among the other rows, in recency order.
        mixedByRecency,
        // After the visible windows, in a section of their own.
        groupedLast,
    };

    // What a session is made from.
    struct Inputs {
        // The inventory's windows and tabs, most recently used first.
        std::vector<WindowRecord> windows;
        // Running applications that have no window.
        std::vector<InstalledApplication> runningApplications;
        std::optional<std::int32_t> frontmostProcessIdentifier;
        // The direction of the press that opened the overlay.
        SwitchDirection direction = SwitchDirection::forward;
        std::set<std::string> collapsedBundleIdentifiers;
        std::set<std::string> profileSplitBundleIdentifiers;
        // Empty: the built-in tab presentation.
        TabPresentationProvider tabPresentationProvider;
        // Empty: no opinion on grouping tabs by window.
        GroupsTabsByWindowProvider groupsTabsByWindowProvider;
        NonVisibleTargets nonVisibleTargets = NonVisibleTargets::mixedByRecency;
        std::vector<ApplicationRecency> applicationRecency;
    };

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

    // No session when there are neither windows nor running applications.
    static std::optional<SwitchSession> make(Inputs inputs);

    // ---- Keys -------------------------------------------------------------
    static std::string profileKey(const WindowModel& window) { return profileKeyOf(window); }
    static std::string privateProfileKey() { return std::string("\0private", 8); }
    static WindowIdentity containerIdentity(const WindowModel& window) {
        return containerIdentityOf(window);
    }
    static std::string applicationKey(const WindowModel& window) {
        return applicationKeyOf(window);
    }

    // ---- Rows and state, as shown ----------------------------------------------
    const std::vector<SwitchTarget>& targets() const { return rows_.targets; }
    const std::vector<SwitchTargetSection>& sections() const { return rows_.sections; }
    const ChildCounts& childCountsByIdentity() const { return rows_.childCountsByIdentity; }
    std::optional<int> targetIndex(const SwitchTargetIdentity& identity) const;
    int selectedIndex() const { return selectedIndex_; }
    std::optional<int> hoveredIndex() const { return hoveredIndex_; }
    const SwitchScope& scope() const { return scope_; }
    const std::vector<ScopeSnapshot>& scopeHistory() const { return scopeHistory_; }
    const std::optional<RootGroupKey>& railScopeRootGroupKey() const {
        return railScopeRootGroupKey_;
    }
    const std::optional<GroupedScopeSnapshot>& groupedScopeSnapshot() const {
        return groupedScopeSnapshot_;
    }
    bool isSearching() const { return isSearching_; }
    const std::string& searchQuery() const { return searchQuery_; }
    const SearchDomain& searchDomain() const { return searchDomain_; }
    const std::optional<ScopeSnapshot>& browsingSnapshotBeforeSearch() const {
        return browsingSnapshotBeforeSearch_;
    }
    const std::optional<SwitchTargetIdentity>& currentTargetIdentity() const {
        return currentTargetIdentity_;
    }
    const std::optional<std::string>& applicationKeyBundleIdentifier() const {
        return applicationKeyBundleIdentifier_;
    }
    const std::vector<InstalledApplication>& runningApplications() const {
        return runningApplications_;
    }
    const std::vector<InstalledApplication>& searchApplications() const {
        return searchApplications_;
    }
    // The number of global searches actually computed (not taken from the
    // cache of the last one).
    int globalSearchMatchCount() const { return globalSearchMatchCount_; }

    // ---- Windows and their indexes -----------------------------------------------
    const std::vector<WindowRecord>& allWindows() const { return indexes_->allWindows(); }
    const std::unordered_map<std::string, ApplicationWindowCounts>&
    applicationCountsByBundleIdentifier() const {
        return indexes_->applicationCountsByBundleIdentifier();
    }
    const TargetIdentityMap<ApplicationWindowCounts>& groupedCountsByIdentity() const {
        return indexes_->groupedCountsByIdentity();
    }
    const FlatIdentitySet& nativeTabIdentities() const { return indexes_->nativeTabIdentities(); }
    SwitchScope effectiveScope() const;
    std::optional<SwitchTargetIdentity> rootLevelIdentity(const SwitchTarget* target) const;

    // ---- Rows --------------------------------------------------------------
    std::vector<SwitchTarget> rootTargets() const;
    bool isBrowsingRoot() const;
    std::vector<WindowRecord> scopeWindows(const SwitchScope& scope) const;

    // ---- Selection and scopes ----------------------------------------------
    // The pointer's row; the controller sets it as the pointer moves.
    void setHoveredIndex(std::optional<int> index);
    // A row chosen directly (by pointer or number key).
    void setSelectedIndex(int index);
    // Forgets which application key chose the selection, so that the next
    // press of that key starts from the application's first target again.
    void clearApplicationKeyMemory();
    std::optional<SwitchTarget> highlightedTarget() const;
    std::optional<SwitchTarget> resolvedHighlightedTarget() const;
    WindowRecord currentWindow(const WindowModel& window) const;
    std::optional<SwitchTargetIdentity> rootTargetIdentity() const;
    void moveSelection(SwitchDirection direction);
    bool selectApplicationKeyTarget(const std::string& bundleIdentifier);
    bool enterHighlightedScope();
    std::vector<WindowRecord> children(const WindowIdentity& identity) const;
    bool leaveScope();
    void updateGrouping(std::set<std::string> collapsed, std::set<std::string> profileSplit);
    std::optional<std::vector<const PhysicalContainer*>> containers(const SwitchScope& scope) const;
    std::optional<RootGroupKey> collapsedGroupKey(const WindowModel& window) const;
    std::vector<WindowRecord> rootWindowsOf(const std::string& bundleIdentifier,
                                            const std::string& profileKey) const;

    // ---- Presentation -------------------------------------------------------
    RootGroupKey rootGroupKey(const WindowModel& window) const;
    std::string profileTitle(const std::string& bundleIdentifier,
                             const std::string& profileKey) const;
    std::vector<std::string> windowScopePath(const WindowIdentity& identity) const;
    std::optional<std::string> scopeBundleIdentifier() const;
    std::vector<WindowRecord> windowTargets() const;
    bool isScoped() const;
    bool showsTree() const;
    int scopeWindowCount() const;
    std::optional<ApplicationWindowCounts> scopeWindowCounts() const;
    std::optional<IconHandle> scopeIcon() const;
    std::optional<ApplicationLevel> highlightedApplicationLevel() const;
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
    std::vector<WindowRecord> globalSearchWindows();
    std::vector<WindowRecord> scopedSearchWindows(bool includingParentPath);

    // ---- Refresh -------------------------------------------------------------
    // True when the selected row is gone (or can't be told); false when
    // nothing was selected or it is still listed.
    bool refresh(std::vector<WindowRecord> windows,
                 std::optional<std::vector<InstalledApplication>> runningApplications,
                 std::optional<std::vector<ApplicationRecency>> applicationRecency,
                 bool preservingOrder);

  private:
    friend class SwitchSessionTestApi;

    // The rows and what is derived from them, replaced as a whole by every
    // rebuild.
    struct Rows {
        std::vector<SwitchTarget> targets;
        // The first index of each identity. Windows by their place in the
        // session's windows where the rows came with places (a list as long
        // as the windows, `unknownPosition` where no row is), else by
        // identity; applications by URL. The places are those of the
        // indexes the rows were made from, kept with them.
        std::shared_ptr<const SwitchSessionIndexes> positionsOf;
        std::vector<std::uint32_t> windowIndexByPosition;
        IdentityPositions otherWindowIndices;
        std::unordered_map<std::string, int> applicationIndices;
        std::vector<SwitchTargetSection> sections;
        ChildCounts childCountsByIdentity;
    };

    // The global search: the index over all windows with the hosts whose
    // front tab stands for them (by position in the session's windows), built
    // once per window list, and the last result, kept by query.
    struct GlobalSearch {
        NarrowingTargetSearch<WindowIdentity, QuickIdentityHash> search;
        std::vector<bool> hiddenHosts;
    };
    struct GlobalMatches {
        std::string query;
        std::vector<WindowRecord> windows;
        // Their positions in the session's windows.
        std::vector<std::uint32_t> positions;
    };
    // The candidates of the last scoped search and their index.
    struct ScopedSearch {
        SwitchScope scope;
        std::vector<WindowRecord> windows;
        NarrowingTargetSearch<WindowIdentity, QuickIdentityHash> search;
    };

    SwitchSession() = default;

    std::string trimmedQuery() const;
    bool searchesWithQuery() const;
    std::optional<SwitchTargetIdentity> selectedIdentity() const;
    const SwitchSessionIndexes& indexes() const { return *indexes_; }
    EligibleWindowTabPresentation tabPresentationFor(const std::string& bundleIdentifier) const;

    // Indexes: replaced as a whole, then the ordinals catch up.
    void rebuildIndexes(SwitchSessionIndexes::WindowList list, SessionGrouping grouping);
    void selectInitialTarget(const std::vector<WindowRecord>& windows,
                             std::optional<std::int32_t> frontmostProcessIdentifier,
                             SwitchDirection direction);

    // Rows.
    void rebuildTargets(std::optional<SwitchTargetIdentity> preferring,
                        std::optional<std::string> preferredBundleIdentifier,
                        const std::vector<SwitchTargetIdentity>& fallbackIdentities);
    std::vector<SwitchTarget> mergedByRecency(
        const std::vector<WindowRecord>& windows,
        const std::vector<ApplicationRecord>& applications) const;
    // `positions`, when given, are the windows' places in the session's
    // windows, through which the rows are made without reading the records.
    std::vector<SwitchTargetSection> makeSections(const std::vector<WindowRecord>& windows,
                                                  const std::vector<std::uint32_t>* positions,
                                                  int applicationCount) const;
    std::optional<int> selectionIndex(const std::optional<SwitchTargetIdentity>& preferring,
                                      const std::optional<std::string>& bundleIdentifier) const;
    ChildCounts countChildren(const std::vector<SwitchTarget>& targets,
                              const std::vector<std::uint32_t>* positions) const;

    // Scopes.
    void enterScope(const SwitchScope& newScope);
    GroupedScopeSnapshot makeGroupedScopeSnapshot(const SwitchScope& forScope) const;
    std::vector<const PhysicalContainer*> snapshotContainers(const SwitchScope& forScope) const;
    std::string applicationTitle(const std::string& bundleIdentifier) const;

    // Search.
    void buildGlobalSearch();
    NarrowingTargetSearch<WindowIdentity, QuickIdentityHash> makeWindowSearch(
        const std::vector<WindowRecord>& windows, bool withApplicationName, bool withParentPath,
        bool uniqueIdentities = false) const;
    // The ranked matches of the global search for the current query, kept
    // until the query or the windows change.
    const std::vector<WindowRecord>& globalSearchMatches();

    // Refresh.
    void refreshGroupedScopeSnapshot();
    bool scopeStillExists(const SwitchScope& candidate) const;
    void revalidateScope();
    void revalidateSearchDomain();
    void leaveEmptiedScope();

    // The windows, their indexes and settings that shape them.
    std::shared_ptr<const SwitchSessionIndexes> indexes_;
    WindowOrdinals ordinals_;
    TabPresentationProvider tabPresentationProvider_;
    GroupsTabsByWindowProvider groupsTabsByWindowProvider_;
    NonVisibleTargets nonVisibleTargets_ = NonVisibleTargets::mixedByRecency;
    std::vector<InstalledApplication> runningApplications_;
    std::vector<ApplicationRecency> applicationRecency_;

    // The rows and the selection.
    Rows rows_;
    int selectedIndex_ = 0;
    std::optional<int> hoveredIndex_;
    std::optional<SwitchTargetIdentity> currentTargetIdentity_;
    std::optional<std::string> applicationKeyBundleIdentifier_;

    // Scopes.
    SwitchScope scope_;
    std::vector<ScopeSnapshot> scopeHistory_;
    std::optional<RootGroupKey> railScopeRootGroupKey_;
    std::optional<GroupedScopeSnapshot> groupedScopeSnapshot_;

    // Search.
    bool isSearching_ = false;
    std::string searchQuery_;
    SearchDomain searchDomain_;
    std::optional<ScopeSnapshot> browsingSnapshotBeforeSearch_;
    std::vector<InstalledApplication> searchApplications_;
    std::optional<GlobalSearch> globalSearch_;
    std::optional<GlobalMatches> globalSearchMatches_;
    int globalSearchMatchCount_ = 0;
    std::optional<ScopedSearch> scopedSearch_;
};

}  // namespace vorsett
