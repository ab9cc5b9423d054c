#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "overlay/views/SwitcherContentViewModel.h"
#include "settings/Density.h"
#include "switching/SwitchTargetSection.h"

namespace vorsett {

// The measures of one list that the viewport rules scroll over: the number of
// rows, where sections start and how tall rows and section headers are. Pure
// arithmetic, so that scrolling never needs a view layout.
struct ListViewportMeasure {
    std::int64_t rowCount = 0;
    double rowHeight = 44;
    double sectionHeaderHeight = 24;
    // A section header takes the row's place in the reveal rule only while the
    // list shows its tree.
    bool showsTree = false;
    // Start indices of the sections, ascending.
    std::vector<std::int64_t> sectionStarts;

    // A section header's height: 28 points while the list shows its tree,
    // else 24.
    static double sectionHeaderHeightFor(bool showsTree) { return showsTree ? 28.0 : 24.0; }

    // Row height 56 comfortable, 44 compact; headers as above.
    static ListViewportMeasure make(std::int64_t rowCount,
                                    const std::vector<SwitchTargetSection>& sections,
                                    bool showsTree, bool comfortable);

    std::int64_t sectionCount() const { return static_cast<std::int64_t>(sectionStarts.size()); }
    // Rows, headers and the 8-point margin below the last row.
    double contentHeight() const;
    // The viewport's visible height when known, else whole rows.
    double visibleHeight(const WindowListViewport& viewport) const;
    // The number of sections that start at or before `index`.
    std::int64_t headersAbove(std::int64_t index) const;
    double rowTop(std::int64_t index) const;
    bool sectionStartsAt(std::int64_t index) const;
    // A tree section starts at `index`: its header stays above the row.
    bool treeSectionStartsAt(std::int64_t index) const {
        return showsTree && sectionStartsAt(index);
    }

    // Keeps the offset between 0 and the last scrollable point.
    void clamp(WindowListViewport& viewport) const;
    // Scrolls the least needed to show row `index` 28 points inside the edges
    // (its tree header included), then clamps.
    void reveal(WindowListViewport& viewport, std::int64_t index) const;
    // After the list changed under the viewport: a row that is no longer
    // where it was (`topBefore`, nothing for a row that was not there) is
    // revealed where it is now, so that a selection that moved along with its
    // row stays in sight; a row that stayed leaves the offset where the user
    // put it, only clamped.
    void follow(WindowListViewport& viewport, std::int64_t index,
                std::optional<double> topBefore) const;
    // Puts row `index` about half the visible rows below the top, then keeps a
    // tree header above it visible.
    void centre(WindowListViewport& viewport, std::int64_t index) const;
    // Scrolls by `delta` points within the content.
    void scroll(WindowListViewport& viewport, double delta) const;
    // A new row limit and visible height, the offset clamped to them.
    void refit(WindowListViewport& viewport, std::int64_t rowLimit, double visibleHeight) const;

    static constexpr double edgeMargin = 28;
};

}  // namespace vorsett
