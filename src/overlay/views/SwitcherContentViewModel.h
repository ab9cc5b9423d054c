#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "overlay/theme/OverlayAppearanceEnvironment.h"
#include "overlay/theme/OverlayChrome.h"
#include "overlay/theme/OverlayLayout.h"
#include "overlay/theme/ResolvedOverlayGeometry.h"
#include "overlay/views/TargetHeaderPresentation.h"
#include "platform/Geometry.h"
#include "platform/Image.h"
#include "settings/Density.h"
#include "settings/KeyboardShortcut.h"
#include "settings/OverlayTheme.h"
#include "switching/ChildCounts.h"
#include "switching/SwitchModel.h"
#include "switching/SwitchSessionIndexes.h"

namespace vorsett {

// Which status pill the preview column shows under the preview.
enum class PreviewFooterState { savedPreview, unavailable, afterVisit, screenTimeLimited };

// The controller's scroll state of the list.
struct WindowListViewport {
    std::int64_t rowLimit = 0;
    double offsetInPoints = 0;
    // The visible list height, once known.
    std::optional<double> viewportHeight;

    // Keeps the offset between the top and the last row (plus an 8 pt margin
    // below it); `extraHeight` is the total height of the section headers.
    void clampOffset(std::int64_t rowCount, double rowHeight, double extraHeight);

    friend bool operator==(const WindowListViewport&, const WindowListViewport&) = default;
};

// A row that shows in a visible rectangle: its frame and its index.
struct VisibleRow {
    Rect rect;
    std::int64_t index = 0;

    friend bool operator==(const VisibleRow&, const VisibleRow&) = default;
};

// The header band above a section's first row.
struct VisibleSectionHeader {
    Rect rect;
    SwitchTargetSection section;

    friend bool operator==(const VisibleSectionHeader&, const VisibleSectionHeader&) = default;
};

struct VisibleListItems {
    std::vector<VisibleRow> rows;
    std::vector<VisibleSectionHeader> headers;
};

// The list geometry one layout or drawing pass works on. Every section, the
// first included, has a header band of `separatorHeight` above its first row.
struct WindowListRowLayout {
    std::int64_t rowCount = 0;
    double rowHeight = 0;
    double separatorHeight = 0;
    Rect viewport;
    double scrollOffset = 0;
    // Sorted by start index.
    std::vector<SwitchTargetSection> sections;

    // The number of sections that start at or before `index`.
    std::int64_t sectionCount(std::int64_t atOrBefore) const;
    Rect rowFrame(std::int64_t index) const;
    Rect headerFrame(const SwitchTargetSection& section) const;
    // Rows and headers that meet `visible` with a positive area, ascending.
    // Rows are found by binary search, so the cost follows what is visible.
    VisibleListItems visibleItems(const Rect& visible) const;
    // Every row, visible or not, at its frame.
    std::vector<VisibleRow> allRows() const;
};

// The two secondary texts of a window row.
struct WindowRowPresentation {
    std::string context;
    std::string count;
    // The context is not shortened in favour of the title.
    bool keepsContextWhole = false;

    friend bool operator==(const WindowRowPresentation&, const WindowRowPresentation&) = default;
};

// The shortcut shown for a row: a number 1 to 9 or an application's key label.
struct RowShortcut {
    enum class Kind { number, label };
    Kind kind = Kind::number;
    int number = 0;
    std::string label;

    static RowShortcut forNumber(int number) { return {Kind::number, number, {}}; }
    static RowShortcut forLabel(std::string label) { return {Kind::label, 0, std::move(label)}; }

    friend bool operator==(const RowShortcut&, const RowShortcut&) = default;
};

// The one value that describes everything an overlay panel shows. Built afresh
// by the panel's controller on every render; the views only read it.
struct SwitcherContentViewModel {
    std::vector<SwitchTarget> targets;
    std::vector<SwitchTargetSection> sections;
    std::int64_t selectedIndex = 0;
    std::optional<std::int64_t> hoveredIndex;
    double listScrollOffset = 0;
    Density density = Density::compact;
    ResolvedOverlayGeometry geometry;
    std::shared_ptr<const Image> previewImage;
    bool previewsEnabled = false;
    bool showsPreviewColumn = false;
    bool isSearching = false;
    std::string searchQuery;
    bool secureInputEnabled = false;
    KeyboardShortcut secureInputOpeningShortcut;
    KeyboardShortcut overlaySearchShortcut;
    std::optional<KeyboardShortcut> overlayRowsShortcut;
    std::optional<KeyboardShortcut> overlayGroupToggleShortcut;
    std::vector<std::string> breadcrumbTitles;
    ChildCounts childCountsByIdentity;
    std::unordered_map<std::string, ApplicationWindowCounts> applicationCountsByBundleIdentifier;
    TargetIdentityMap<ApplicationWindowCounts> groupedCountsByIdentity;
    FlatIdentitySet nativeTabIdentities;
    std::optional<SearchScopePresentation> searchScopePresentation;
    std::optional<std::string> applicationFilterTitle;
    std::optional<PreviewFooterState> previewFooterState;
    bool screenRecordingRequired = false;
    bool showsNumberShortcuts = false;
    std::unordered_map<std::string, std::string> applicationKeyLabels;
    std::vector<std::string> assignedApplicationKeyLabels;
    OverlayTheme theme = OverlayTheme::mist;
    std::optional<OverlayAppearanceEnvironment> appearanceEnvironment;
    bool hasAssignedApplicationKeys = false;
    std::optional<TargetHeaderPresentation> headerPresentation;
    bool showsGroupedScopeTree = false;
    bool showsRail = false;
    std::int64_t scopeWindowCount = 0;
    std::unordered_map<WindowIdentity, int> windowOrdinalsByIdentity;
    std::optional<IconHandle> scopeApplicationIcon;
    std::optional<ApplicationWindowCounts> scopeApplicationCounts;
    std::optional<SwitchTargetIdentity> railScopeTargetIdentity;
    std::vector<SwitchTarget> rootTargets;
    std::unordered_map<SwitchTargetIdentity, SwitchRailTargetKey> rootRailKeysByIdentity;
    std::optional<std::string> railScopeBundleIdentifier;
    std::unordered_map<WindowIdentity, std::string> contextsByIdentity;
    // Asked first for a window row's context text. It captures its own copy of
    // what it reads, so calling it later touches no shared state.
    std::function<std::string(const WindowModel&)> contextNameProvider;
    std::optional<double> previewSnapshotAge;

    // ---- Highlight ------------------------------------------------------------
    // The selection while searching, else the hovered row when there is one,
    // else the selection. Every part of the views that speaks of the
    // highlighted row uses this one rule.
    std::int64_t highlightedIndex() const;
    // Nothing when the highlighted index lies outside the targets.
    const SwitchTarget* highlightedTarget() const;
    const WindowModel* highlightedWindow() const;
    std::optional<std::string> highlightedIdentityDescription() const;

    // ---- Rows -------------------------------------------------------------------
    // A row that can be expanded into its children (never while searching).
    bool hasChildren(const SwitchTarget& target) const;
    std::optional<RowShortcut> shortcut(std::int64_t index) const;
    // Measured through the installed text measurer.
    double shortcutColumnWidth(bool bold) const;
    double rowHeight() const { return vorsett::rowHeight(density); }
    double separatorHeight() const { return showsGroupedScopeTree ? 28.0 : 24.0; }

    // ---- Geometry ---------------------------------------------------------------
    OverlayLayout overlayLayout() const;
    WindowListRowLayout rowLayout(const Rect& listRect) const;
    // The visible rows and headers in the clip, or in the list without one.
    VisibleListItems visibleRows(const std::optional<Rect>& clip, const Rect& listRect) const;
    Rect rowFrame(std::int64_t index, const Rect& listRect) const;

    // ---- Comparison ---------------------------------------------------------------
    // True when `other` would draw the same list: selection, hover, scroll,
    // preview, header, shortcuts, rail and Secure Input do not count.
    bool hasSameListContent(const SwitcherContentViewModel& other) const;
};

// True when two targets draw the same row. Icons count by identity, not by
// their pixels, so the comparison stays cheap.
bool hasSameRowContent(const SwitchTarget& a, const SwitchTarget& b);

// The bottom overflow band of the list: up to 28 pt at the bottom of the
// clipped list when the list runs past the clip (or `forced`); otherwise an
// empty band at the list's bottom edge.
Rect edgeBandFrame(const std::optional<Rect>& clip, bool forced, const Rect& rect);

// The group identity of a window: its container, else its parent, else itself.
WindowIdentity groupIdentity(const WindowModel& window);

}  // namespace vorsett
