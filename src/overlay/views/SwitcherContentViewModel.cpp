#include "overlay/views/SwitcherContentViewModel.h"

#include <algorithm>
#include <cmath>

#include "platform/TextMeasurer.h"

namespace vorsett {

// ---- Viewport ---------------------------------------------------------------------

void WindowListViewport::clampOffset(std::int64_t rowCount, double rowHeight, double extraHeight) {
    const double visibleHeight =
        viewportHeight ? *viewportHeight : rowHeight * static_cast<double>(rowLimit);
    // The 8 points leave a margin below the last row.
    double largest = rowHeight * static_cast<double>(rowCount) + extraHeight + 8 - visibleHeight;
    if (!(largest >= 0)) {
        largest = 0;
    }
    double offset = offsetInPoints;
    if (!(offset >= 0)) {
        offset = 0;
    }
    offsetInPoints = std::min(largest, offset);
}

// ---- Row layout -------------------------------------------------------------------

std::int64_t WindowListRowLayout::sectionCount(std::int64_t atOrBefore) const {
    auto first = std::upper_bound(
        sections.begin(), sections.end(), atOrBefore,
        [](std::int64_t index, const SwitchTargetSection& s) { return index < s.startIndex; });
    return static_cast<std::int64_t>(first - sections.begin());
}

Rect WindowListRowLayout::rowFrame(std::int64_t index) const {
    const double y = viewport.minY() + rowHeight * static_cast<double>(index) +
                     separatorHeight * static_cast<double>(sectionCount(index)) - scrollOffset;
    return {viewport.minX(), y, viewport.width(), rowHeight};
}

Rect WindowListRowLayout::headerFrame(const SwitchTargetSection& section) const {
    const std::int64_t k = section.startIndex;
    const double y = viewport.minY() + rowHeight * static_cast<double>(k) +
                     separatorHeight * static_cast<double>(sectionCount(k - 1)) - scrollOffset;
    return {viewport.minX(), y, viewport.width(), separatorHeight};
}

VisibleListItems WindowListRowLayout::visibleItems(const Rect& visible) const {
    VisibleListItems items;
    if (rowCount >= 1) {
        // Row frames grow with the index, so both ends are found by halving.
        auto firstWhere = [&](auto&& condition) {
            std::int64_t low = 0;
            std::int64_t high = rowCount;
            while (low < high) {
                std::int64_t middle = low + (high - low) / 2;
                if (condition(rowFrame(middle))) {
                    high = middle;
                } else {
                    low = middle + 1;
                }
            }
            return low;
        };
        const std::int64_t first =
            firstWhere([&](const Rect& frame) { return visible.minY() < frame.maxY(); });
        const std::int64_t end =
            firstWhere([&](const Rect& frame) { return visible.maxY() <= frame.minY(); });
        for (std::int64_t i = first; i < end; ++i) {
            Rect frame = rowFrame(i);
            if (frame.intersects(visible)) {
                items.rows.push_back({frame, i});
            }
        }
    }
    for (const auto& section : sections) {
        Rect frame = headerFrame(section);
        if (frame.intersects(visible)) {
            items.headers.push_back({frame, section});
        }
    }
    return items;
}

std::vector<VisibleRow> WindowListRowLayout::allRows() const {
    std::vector<VisibleRow> rows;
    for (std::int64_t i = 0; i < rowCount; ++i) {
        rows.push_back({rowFrame(i), i});
    }
    return rows;
}

// ---- Highlight ----------------------------------------------------------------------

std::int64_t SwitcherContentViewModel::highlightedIndex() const {
    if (!isSearching && hoveredIndex) {
        return *hoveredIndex;
    }
    return selectedIndex;
}

const SwitchTarget* SwitcherContentViewModel::highlightedTarget() const {
    const std::int64_t index = highlightedIndex();
    if (index < 0 || index >= static_cast<std::int64_t>(targets.size())) {
        return nullptr;
    }
    return &targets[static_cast<std::size_t>(index)];
}

const WindowModel* SwitcherContentViewModel::highlightedWindow() const {
    const SwitchTarget* target = highlightedTarget();
    return target == nullptr ? nullptr : targetWindow(*target);
}

std::optional<std::string> SwitcherContentViewModel::highlightedIdentityDescription() const {
    const SwitchTarget* target = highlightedTarget();
    if (target == nullptr) {
        return std::nullopt;
    }
    const SwitchTargetIdentity identity = targetIdentity(*target);
    if (identity.kind == SwitchTargetIdentity::Kind::application) {
        return "application:" + identity.url;
    }
    std::string text = "window:" + std::to_string(identity.window.processIdentifier) + ":" +
                       std::to_string(identity.window.windowIdentifier);
    if (identity.window.accessibilityIdentifier) {
        text += ":" + std::to_string(*identity.window.accessibilityIdentifier);
    }
    return text;
}

// ---- Rows ------------------------------------------------------------------------------

bool SwitcherContentViewModel::hasChildren(const SwitchTarget& target) const {
    if (isSearching) {
        return false;
    }
    return childCountsByIdentity.of(targetIdentity(target)) > 0;
}

std::optional<RowShortcut> SwitcherContentViewModel::shortcut(std::int64_t index) const {
    if (index >= 0 && index < static_cast<std::int64_t>(targets.size())) {
        if (auto bundle = targetBundleIdentifier(targets[static_cast<std::size_t>(index)])) {
            auto label = applicationKeyLabels.find(*bundle);
            if (label != applicationKeyLabels.end()) {
                return RowShortcut::forLabel(label->second);
            }
        }
    }
    if (showsNumberShortcuts && static_cast<std::uint64_t>(index) <= 8) {
        return RowShortcut::forNumber(static_cast<int>(index) + 1);
    }
    return std::nullopt;
}

double SwitcherContentViewModel::shortcutColumnWidth(bool bold) const {
    if (!showsNumberShortcuts && !hasAssignedApplicationKeys && applicationKeyLabels.empty()) {
        return 0;
    }
    const Font font = Font::system(13, bold ? FontWeight::bold : FontWeight::semibold);
    std::vector<std::string> labels;
    if (showsNumberShortcuts) {
        // The modifier glyphs of the search shortcut, as the number keys are
        // pressed with them.
        const std::string glyphs =
            KeyboardShortcut(0, overlaySearchShortcut.modifierRawValue, "").displayString();
        for (int digit = 1; digit <= 9; ++digit) {
            labels.push_back(glyphs + std::to_string(digit));
        }
    } else {
        labels = assignedApplicationKeyLabels;
        if (labels.empty()) {
            return 0;
        }
    }
    double widest = 0;
    for (const auto& label : labels) {
        widest = std::max(widest, textMeasurer().measuredTextWidth(label, font));
    }
    widest = std::ceil(widest);
    return showsNumberShortcuts ? std::max(widest, 38.0) : widest;
}

// ---- Geometry ------------------------------------------------------------------------------

OverlayLayout SwitcherContentViewModel::overlayLayout() const {
    OverlayLayout layout;
    layout.density = density;
    layout.geometry = geometry;
    layout.searchVisible = isSearching || applicationFilterTitle.has_value();
    layout.showsPreview = showsPreviewColumn;
    layout.showsRail = showsRail;
    layout.listRowCount = static_cast<std::int64_t>(targets.size());
    layout.listSections = sections;
    layout.listScrollOffset = listScrollOffset;
    return layout;
}

WindowListRowLayout SwitcherContentViewModel::rowLayout(const Rect& listRect) const {
    WindowListRowLayout layout;
    layout.rowCount = static_cast<std::int64_t>(targets.size());
    layout.rowHeight = rowHeight();
    layout.separatorHeight = separatorHeight();
    layout.viewport = listRect;
    layout.scrollOffset = listScrollOffset;
    layout.sections = sections;
    std::stable_sort(layout.sections.begin(), layout.sections.end(),
                     [](const SwitchTargetSection& a, const SwitchTargetSection& b) {
                         return a.startIndex < b.startIndex;
                     });
    return layout;
}

VisibleListItems SwitcherContentViewModel::visibleRows(const std::optional<Rect>& clip,
                                                       const Rect& listRect) const {
    return rowLayout(listRect).visibleItems(clip ? *clip : listRect);
}

Rect SwitcherContentViewModel::rowFrame(std::int64_t index, const Rect& listRect) const {
    std::int64_t above = 0;
    for (const auto& section : sections) {
        if (section.startIndex <= index) {
            ++above;
        }
    }
    const double y = listRect.minY() + rowHeight() * static_cast<double>(index) +
                     separatorHeight() * static_cast<double>(above) - listScrollOffset;
    return {listRect.minX(), y, listRect.width(), rowHeight()};
}

Rect edgeBandFrame(const std::optional<Rect>& clip, bool forced, const Rect& rect) {
    if (clip) {
        const Rect overlap = clip->intersection(rect);
        const bool runsPastClip = clip->minY() < rect.maxY() && rect.maxY() < clip->maxY();
        if (clip->intersects(rect) && overlap.height() > 0 && (runsPastClip || forced)) {
            const double height = std::min(overlap.height(), 28.0);
            return {rect.minX(), overlap.maxY() - height, rect.width(), height};
        }
    }
    return {rect.minX(), rect.maxY(), rect.width(), 0};
}

WindowIdentity groupIdentity(const WindowModel& window) {
    if (window.containerIdentity) {
        return *window.containerIdentity;
    }
    if (window.parentIdentity) {
        return *window.parentIdentity;
    }
    return window.identity;
}

// ---- Comparison -------------------------------------------------------------------------------

bool hasSameRowContent(const SwitchTarget& a, const SwitchTarget& b) {
    const WindowModel* wa = targetWindow(a);
    const WindowModel* wb = targetWindow(b);
    if ((wa == nullptr) != (wb == nullptr)) {
        return false;
    }
    if (wa != nullptr && wa == wb) {
        // One shared record: nothing to compare.
        return true;
    }
    if (wa != nullptr) {
        return wa->identity == wb->identity && wa->title == wb->title &&
               wa->applicationName == wb->applicationName &&
               wa->applicationBundleIdentifier == wb->applicationBundleIdentifier &&
               wa->collapsedWindowCount == wb->collapsedWindowCount &&
               wa->collapsedGroupTitle == wb->collapsedGroupTitle && wa->profile == wb->profile &&
               wa->containerTitle == wb->containerTitle && wa->state == wb->state &&
               wa->applicationIcon == wb->applicationIcon;
    }
    const ApplicationTarget& aa = *targetApplication(a);
    const ApplicationTarget& ab = *targetApplication(b);
    return aa.application.name == ab.application.name && aa.application.url == ab.application.url &&
           aa.application.state == ab.application.state && aa.source == ab.source &&
           aa.application.icon == ab.application.icon;
}

bool SwitcherContentViewModel::hasSameListContent(const SwitcherContentViewModel& other) const {
    if (density != other.density || geometry != other.geometry ||
        showsPreviewColumn != other.showsPreviewColumn ||
        showsGroupedScopeTree != other.showsGroupedScopeTree || theme != other.theme ||
        appearanceEnvironment != other.appearanceEnvironment ||
        searchScopePresentation != other.searchScopePresentation ||
        applicationFilterTitle != other.applicationFilterTitle ||
        isSearching != other.isSearching || searchQuery != other.searchQuery ||
        scopeWindowCount != other.scopeWindowCount || targets.size() != other.targets.size()) {
        return false;
    }
    // The rows before the tables derived from them: a new session's rows
    // differ near the top (the last switch reordered them), which ends the
    // comparison at once, where the tables would each be walked whole.
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (!hasSameRowContent(targets[i], other.targets[i])) {
            return false;
        }
    }
    return sections == other.sections && childCountsByIdentity == other.childCountsByIdentity &&
           applicationCountsByBundleIdentifier == other.applicationCountsByBundleIdentifier &&
           groupedCountsByIdentity == other.groupedCountsByIdentity &&
           nativeTabIdentities == other.nativeTabIdentities &&
           windowOrdinalsByIdentity == other.windowOrdinalsByIdentity;
}

}  // namespace vorsett
