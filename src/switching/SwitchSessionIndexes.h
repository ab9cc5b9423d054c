#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "inventory/WindowModel.h"
#include "settings/ApplicationPresentation.h"
#include "switching/IdentityPositions.h"
#include "switching/SwitchModel.h"

namespace vorsett {

// Quick hashes for the session's many lookups by identity: a multiply and
// shift mix of the fields, where the identities' own hash feeds them byte by
// byte. Equality is the identities' own.
struct QuickIdentityHash {
    std::size_t operator()(const WindowIdentity& identity) const {
        std::uint64_t h =
            (static_cast<std::uint64_t>(static_cast<std::uint32_t>(identity.processIdentifier))
             << 32) |
            identity.windowIdentifier;
        if (identity.accessibilityIdentifier) {
            h ^= (*identity.accessibilityIdentifier + 1) * 0x9E3779B97F4A7C15ull;
        }
        h ^= h >> 30;
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 27;
        h *= 0x94D049BB133111EBull;
        h ^= h >> 31;
        return static_cast<std::size_t>(h);
    }
};
struct QuickTargetIdentityHash {
    std::size_t operator()(const SwitchTargetIdentity& identity) const {
        return identity.kind == SwitchTargetIdentity::Kind::window
                   ? QuickIdentityHash()(identity.window)
                   : std::hash<std::string>()(identity.url) ^ 0x5bd1e995u;
    }
};
template <class Value>
using IdentityMap = std::unordered_map<WindowIdentity, Value, QuickIdentityHash>;
using IdentitySet = std::unordered_set<WindowIdentity, QuickIdentityHash>;
template <class Value>
using TargetIdentityMap = std::unordered_map<SwitchTargetIdentity, Value, QuickTargetIdentityHash>;
using TargetIdentitySet = std::unordered_set<SwitchTargetIdentity, QuickTargetIdentityHash>;

// The keys a session reads off a window. The container identity: its
// container, else its parent, else itself; windows with the same one share a
// physical window.
WindowIdentity containerIdentityOf(const WindowModel& window);
// The bundle identifier, else "pid:" and the process identifier.
std::string applicationKeyOf(const WindowModel& window);
// Empty without a profile, NUL followed by "private" for a private one, else
// the profile's name.
std::string profileKeyOf(const WindowModel& window);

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
// native tabs and destinations sharing it) and its nested tabs. Its tab list
// is worked out once, with the windows it is made of. It views storage the
// session's indexes own (its identity, its application's key, and its lists,
// one array for all containers), and is kept small: a session can hold tens
// of thousands.
class PhysicalContainer {
  public:
    // The identity and the application key must outlive the container; the
    // key is shared by the application's containers. The roots by child
    // order are given when they are the tab order (no explicit tabs, at
    // least two roots, none counting as a window of its own), else empty;
    // they follow the roots in the same array.
    PhysicalContainer(const WindowIdentity& identity, const std::string& applicationKey,
                      std::span<const WindowRecord> roots,
                      std::span<const WindowRecord> explicitTabs,
                      std::span<const WindowRecord> rootsByChildOrder,
                      bool anyRootCountsAsSeparateWindow);

    const WindowIdentity& identity() const { return *identity_; }
    const std::string& applicationKey() const { return *applicationKey_; }
    std::span<const WindowRecord> roots() const { return {roots_, rootCount_}; }
    std::span<const WindowRecord> explicitTabs() const {
        return {explicitTabs_, explicitTabCount_};
    }
    // The explicit tabs; else the roots as they are when one counts as a
    // separate window; else the roots by child order.
    std::span<const WindowRecord> tabs() const;
    bool anyRootCountsAsSeparateWindow() const { return anyRootCountsAsSeparateWindow_; }
    // Without explicit tabs, at least two roots none of which counts as a
    // window of its own: the roots are the tabs (native tabs).
    bool rootsAreTabs() const {
        return explicitTabCount_ == 0 && rootCount_ >= 2 && !anyRootCountsAsSeparateWindow_;
    }
    // Explicit tabs, or roots that are tabs.
    bool holdsTabs() const;
    // Whether one of the container's own windows is among its tabs.
    bool listsAsTab(const WindowModel& window) const;
    // The first root, else the first explicit tab; null without either.
    const WindowModel* firstWindow() const;

  private:
    const WindowIdentity* identity_;
    const std::string* applicationKey_;
    const WindowRecord* roots_;
    const WindowRecord* explicitTabs_;
    std::uint32_t rootCount_;
    std::uint32_t explicitTabCount_;
    bool hasRootsByChildOrder_;
    bool anyRootCountsAsSeparateWindow_;
};

// What the build reads of a window, taken off its record in one pass: at
// tens of thousands of windows the records no longer fit in the cache, and
// every further pass that read them would miss on each.
struct WindowFacts {
    static constexpr std::uint8_t nestedTab = 1;
    static constexpr std::uint8_t hasBundleIdentifier = 2;
    static constexpr std::uint8_t hasParent = 4;
    static constexpr std::uint8_t countsAsSeparateWindow = 8;
    static constexpr std::uint8_t minimizedOrHidden = 16;
    // A collapsed group's record (standing for two windows or more).
    static constexpr std::uint8_t standsForGroup = 32;
    // A parent that is also the container (as for nested tabs).
    static constexpr std::uint8_t parentIsContainer = 64;
    // Its container identity is its own: it is the window its physical
    // window is named after.
    static constexpr std::uint8_t ownContainer = 128;

    // Its place in the detail order.
    std::uint32_t detail = 0;
    // The place of its container identity in the container recency order.
    std::uint32_t container = 0;
    // A number per application (bundle identifier, else process), given in
    // any order.
    std::uint32_t application = 0;
    std::uint8_t flags = 0;
    // Its child order, the largest value without one.
    std::int64_t childOrder = INT64_MAX;

    bool has(std::uint8_t flag) const { return (flags & flag) != 0; }
    static std::uint8_t flagsOf(const WindowModel& window);
};

// Starts loading the fields a session reads of every record, which come first
// in it. Loops over tens of thousands of records ask for a record a few
// iterations before they read it, so that the misses overlap.
inline void prefetchListedFields(const WindowModel* window) {
    __builtin_prefetch(&window->identity);
    __builtin_prefetch(&window->containerIdentity);
    __builtin_prefetch(&window->applicationBundleIdentifier);
    __builtin_prefetch(reinterpret_cast<const char*>(&window->applicationBundleIdentifier + 1) - 1);
}

// How many iterations ahead such loops ask for what they will read.
inline constexpr std::size_t prefetchDistance = 8;

// Which applications are collapsed into one row, and which of those are split
// by profile.
struct SessionGrouping {
    std::set<std::string> collapsedBundleIdentifiers;
    std::set<std::string> profileSplitBundleIdentifiers;
};

// The windows of a session and everything derived from them, built in one
// pass and never changed afterwards: a change of windows or grouping builds a
// new value, so no index can fall out of step with the windows it indexes.
class SwitchSessionIndexes {
  public:
    using TabPresentationProvider =
        std::function<EligibleWindowTabPresentation(const std::string&)>;

    struct WindowList {
        // Most recently used first (visible ones first when non-visible
        // targets are grouped), no identity twice.
        std::vector<WindowRecord> allWindows;
        // The order of windows inside a scope.
        std::vector<WindowIdentity> detailTargetOrder;
        // Container identities, most recently used first; orders containers.
        std::vector<WindowIdentity> containerRecencyOrder;
        // The place of each identity in `detailTargetOrder` and of each
        // container identity in `containerRecencyOrder`, the first place for
        // one listed twice. Whoever made the lists may fill these with the
        // tables it used to make them; when left empty, the build works them
        // out. The build takes them over.
        IdentityPositions detailPositions;
        IdentityPositions containerRecencyPositions;
        // The facts of each of `allWindows`, when whoever made the lists read
        // them on the way (with the two tables above filled); else worked
        // out by the build.
        std::vector<WindowFacts> facts;
    };

    // The provider is asked once per application.
    static std::shared_ptr<const SwitchSessionIndexes> build(
        WindowList list, SessionGrouping grouping, const TabPresentationProvider& provider);

    const WindowList& windowList() const { return list_; }
    // The application keys of the root windows, in order of first appearance.
    const std::vector<std::string>& applicationKeys() const { return applicationKeys_; }
    const std::vector<WindowRecord>& allWindows() const { return list_.allWindows; }
    const SessionGrouping& grouping() const { return grouping_; }

    // The record of an identity; null when the session has none.
    const WindowRecord* window(const WindowIdentity& identity) const;
    // The windows without nested tabs, in session order.
    const std::vector<WindowRecord>& rootWindows() const { return rootWindows_; }
    // The rows of the root list, collapsed groups replaced by one row each.
    const std::vector<WindowRecord>& collapsedWindows() const { return collapsedWindows_; }
    // The place in `allWindows` of each of those rows' records;
    // `unknownPosition` for a record made for the row (a group's or a host
    // window's).
    const std::vector<std::uint32_t>& collapsedPositions() const { return collapsedPositions_; }
    static constexpr std::uint32_t unknownPosition = UINT32_MAX;
    // The root-level window whose place a collapsed group's row took.
    std::optional<WindowIdentity> rootIdentity(const RootGroupKey& key) const;
    // Children by parent identity, in child order; empty when there are none.
    std::span<const WindowRecord> children(const WindowIdentity& parent) const;
    const PhysicalContainer* container(const WindowIdentity& identity) const;
    // An application's physical windows, most recently used first.
    std::vector<const PhysicalContainer*> containersOf(const std::string& applicationKey) const;
    // The place of a physical window among its application's; absent when
    // the application has none of that identity.
    std::optional<std::size_t> containerPlace(const std::string& applicationKey,
                                              const WindowIdentity& identity) const;
    // The physical windows of an application or profile scope; absent for
    // the root and window scopes.
    std::optional<std::vector<const PhysicalContainer*>> containersIn(
        const SwitchScope& scope) const;

    // The collapsed group a window belongs to, when its application is
    // collapsed.
    std::optional<RootGroupKey> collapsedGroupKey(const WindowModel& window) const;
    // Whether an application's tabs are rows of their own: it is not
    // collapsed and its tab presentation is separate.
    bool listsTabsSeparately(const std::string& bundleIdentifier) const;

    const std::unordered_map<std::string, ApplicationWindowCounts>&
    applicationCountsByBundleIdentifier() const {
        return applicationCounts_;
    }
    const TargetIdentityMap<ApplicationWindowCounts>& groupedCountsByIdentity() const {
        return groupedCounts_;
    }
    const FlatIdentitySet& nativeTabIdentities() const { return nativeTabIdentities_; }
    // The rows behind a window row that is not a collapsed group: its
    // children, else its container's tabs; 0 for none.
    int childCount(const WindowIdentity& identity) const;
    // The same for the window at a position of `allWindows`: a window that
    // is its own container is counted by its number, without a lookup.
    int childCountAt(std::size_t position) const {
        return windowHas(position, WindowFacts::ownContainer)
                   ? static_cast<int>(childCountByNumber_[containerOfWindow_[position]])
                   : childCount(identityAt(position));
    }
    // How many identities have rows behind them (groups aside).
    std::size_t identitiesWithRowsBehind() const { return identitiesWithRowsBehind_; }
    void prefetchChildCount(const WindowIdentity& identity) const {
        containerNumbers_.prefetch(identity);
    }
    // Starts loading what `childCountAt` reads for a position, in two steps
    // taken some rows apart, the second reading what the first loaded: the
    // count itself or the identity it is looked up by; then that identity's
    // slot, or the identity of a row that has rows behind it, which is all
    // that a caller listing counts reads of the rest.
    void prefetchChildCountAt(std::size_t position) const {
        if (windowHas(position, WindowFacts::ownContainer)) {
            __builtin_prefetch(&childCountByNumber_[containerOfWindow_[position]]);
        } else {
            prefetchIdentityAt(position);
        }
    }
    void prefetchCountedIdentityAt(std::size_t position) const {
        if (!windowHas(position, WindowFacts::ownContainer)) {
            containerNumbers_.prefetch(identityAt(position));
        } else if (windowHas(position, WindowFacts::standsForGroup) ||
                   childCountByNumber_[containerOfWindow_[position]] != 0) {
            prefetchIdentityAt(position);
        }
    }

    // The place of a window in recency order, for placing applications among
    // windows: its own position, else its container's, else past the end.
    int recencyPosition(const WindowModel& window) const;
    std::optional<int> recencyPosition(const WindowIdentity& identity) const;
    // The place of an identity in `detailTargetOrder`.
    std::optional<std::size_t> detailPosition(const WindowIdentity& identity) const;

    // What is known of the window at a position of `allWindows` without
    // reading its record.
    const WindowIdentity& identityAt(std::size_t position) const {
        const std::uint32_t detail = detailOfWindow_[position];
        return detail != none ? list_.detailTargetOrder[detail]
                              : list_.allWindows[position]->identity;
    }
    void prefetchIdentityAt(std::size_t position) const {
        const std::uint32_t detail = detailOfWindow_[position];
        __builtin_prefetch(detail != none ? &list_.detailTargetOrder[detail]
                                          : &list_.allWindows[position]->identity);
    }
    bool windowHas(std::size_t position, std::uint8_t flag) const {
        return (flagsOfWindow_[position] & flag) != 0;
    }

    // The containers view storage of the value itself.
    SwitchSessionIndexes(const SwitchSessionIndexes&) = delete;
    SwitchSessionIndexes& operator=(const SwitchSessionIndexes&) = delete;

  private:
    SwitchSessionIndexes() = default;

    static constexpr std::uint32_t none = unknownPosition;

    void numberWindows();
    void askTabPresentation(const TabPresentationProvider& provider);
    void indexWindows();
    void buildContainers();
    void collapseRootWindows();
    // Gives an identity outside the container recency order a number after
    // it, unless it has one; answers the number.
    std::uint32_t numberIdentity(const WindowIdentity& identity);
    const WindowIdentity& numberedIdentity(std::uint32_t number) const;
    // Sorts a run of positions by the windows' child order, windows without
    // one last, keeping the order of equals.
    void sortByChildOrder(std::span<std::uint32_t> positions) const;
    struct RootRow {
        WindowRecord record;
        std::uint32_t position = unknownPosition;
    };
    std::optional<RootRow> rootLevelWindow(std::size_t position,
                                           std::vector<bool>& seenContainers) const;
    void countWindows();
    const PhysicalContainer* containerNumbered(std::uint32_t number) const;

    WindowList list_;
    SessionGrouping grouping_;
    std::unordered_set<std::string> separateTabApplications_;

    // Windows are found through their place in the detail order; the rare
    // window missing from it has a table of its own.
    IdentityPositions detailPositions_;
    std::vector<std::uint32_t> positionByDetail_;
    IdentityPositions otherPositions_;
    // Every container identity has a number: its place in the container
    // recency order, else one past it. The per-container and per-window
    // lookups of the build go through these numbers, so that one table of
    // identities serves them all. Parents that are not containers are
    // numbered the same way, after the recency order.
    IdentityPositions containerNumbers_;
    // The identities numbered after the recency order, by number less its
    // length. Complete once the windows are numbered: the containers view
    // its entries.
    std::vector<WindowIdentity> laterNumberedIdentities_;
    std::uint32_t recencyContainerCount_ = 0;
    std::uint32_t containerCount_ = 0;
    // By position in `allWindows`.
    std::vector<std::uint32_t> containerOfWindow_;
    std::vector<std::uint32_t> applicationOfWindow_;
    std::vector<std::uint8_t> flagsOfWindow_;
    // The window's place in the detail order, which holds its identity;
    // `none` for a window missing from it.
    std::vector<std::uint32_t> detailOfWindow_;
    // The number of the window's parent; `none` without one.
    std::vector<std::uint32_t> parentOfWindow_;
    std::vector<std::int64_t> childOrderOfWindow_;
    // By container number.
    std::vector<std::uint32_t> firstPositionOfContainer_;
    std::vector<std::uint32_t> containerSlotByNumber_;
    // The nested tabs of every container, by child order, each
    // container's a run that starts at its offset (by container number,
    // one more offset than containers).
    std::vector<WindowRecord> nestedTabs_;
    std::vector<std::uint32_t> nestedTabOffsets_;
    // The roots of every container, and the roots by child order of those
    // whose roots are tabs; the containers view runs of it. Beside it, the
    // places of those windows in `allWindows`.
    std::vector<WindowRecord> containerWindows_;
    std::vector<std::uint32_t> containerWindowPositions_;
    // By container number: whether its (first) container holds tabs, so
    // that the containers of plain windows are never read.
    std::vector<bool> containerHoldsTabs_;
    // By application number: the key its containers share, for the
    // applications with root windows.
    std::vector<const std::string*> keyOfApplication_;
    // By application number: its first window, and whether its tabs are rows.
    std::vector<const WindowModel*> applicationWindows_;
    std::vector<bool> separateTabsByApplication_;

    std::vector<WindowRecord> rootWindows_;
    // The children of every parent by child order, laid out like the
    // nested tabs, by parent number.
    std::vector<WindowRecord> children_;
    std::vector<std::uint32_t> childOffsets_;
    std::vector<PhysicalContainer> containers_;
    // Each application's containers are a contiguous run of `containers_`.
    struct Run {
        std::size_t begin = 0;
        std::size_t end = 0;
    };
    std::unordered_map<std::string, Run> containersByApplication_;
    std::vector<std::string> applicationKeys_;
    std::vector<WindowRecord> collapsedWindows_;
    std::vector<std::uint32_t> collapsedPositions_;
    std::unordered_map<RootGroupKey, WindowIdentity> rootIdentitiesByGroupKey_;
    std::unordered_map<std::string, ApplicationWindowCounts> applicationCounts_;
    TargetIdentityMap<ApplicationWindowCounts> groupedCounts_;
    FlatIdentitySet nativeTabIdentities_;
    // By number: the rows behind the identity, its children, else the tabs
    // of its (first) container when that holds tabs; 0 for none. Only
    // parents and containers can have rows behind them, and they all have
    // numbers, so the identities' table serves these lookups too.
    std::vector<std::uint32_t> childCountByNumber_;
    std::size_t identitiesWithRowsBehind_ = 0;
};

// The windows and tabs of a list of physical windows.
ApplicationWindowCounts applicationWindowCounts(
    const std::vector<const PhysicalContainer*>& containers);

// The 1-based number of each physical window within its application and
// within its application profile. Numbers are kept for the whole session and
// never given twice, so a window keeps its number when others close.
//
// Until the windows first change, every number is the container's place
// among its application's containers (or its profile's), so the first
// indexes are kept instead of tables: a session that never sees its windows
// change never writes them. The tables are made when a change needs them, or
// when a profile's number is asked, which the places alone cannot answer
// without reading every earlier container's window. Main queue only: a
// const lookup may make the tables.
class WindowOrdinals {
  public:
    // Numbers the containers not numbered yet, in container order.
    void assign(std::shared_ptr<const SwitchSessionIndexes> indexes);
    std::optional<int> ordinal(const RootGroupKey& key, const WindowIdentity& container) const;

  private:
    struct Table {
        IdentityPositions ordinals;
        int largest = 0;
    };
    // Writes the numbers of the first indexes into the tables, unless done.
    void makeTables() const;
    // Numbers the containers of `indexes` not in the tables yet.
    void number(const SwitchSessionIndexes& indexes) const;

    mutable std::unordered_map<RootGroupKey, Table> tables_;
    mutable std::shared_ptr<const SwitchSessionIndexes> numberedByPlace_;
};

}  // namespace vorsett
