#include "control/ListViewportRules.h"

#include <algorithm>
#include <cmath>

#include "overlay/theme/OverlayChrome.h"

namespace vorsett {

ListViewportMeasure ListViewportMeasure::make(std::int64_t rowCount,
                                              const std::vector<SwitchTargetSection>& sections,
                                              bool showsTree, bool comfortable) {
    ListViewportMeasure measure;
    measure.rowCount = rowCount;
    measure.rowHeight = vorsett::rowHeight(comfortable ? Density::comfortable : Density::compact);
    measure.sectionHeaderHeight = sectionHeaderHeightFor(showsTree);
    measure.showsTree = showsTree;
    for (const SwitchTargetSection& section : sections) {
        measure.sectionStarts.push_back(section.startIndex);
    }
    std::sort(measure.sectionStarts.begin(), measure.sectionStarts.end());
    return measure;
}

double ListViewportMeasure::contentHeight() const {
    return rowHeight * static_cast<double>(rowCount) +
           sectionHeaderHeight * static_cast<double>(sectionCount()) + 8;
}

double ListViewportMeasure::visibleHeight(const WindowListViewport& viewport) const {
    return viewport.viewportHeight ? *viewport.viewportHeight
                                   : rowHeight * static_cast<double>(viewport.rowLimit);
}

std::int64_t ListViewportMeasure::headersAbove(std::int64_t index) const {
    return std::upper_bound(sectionStarts.begin(), sectionStarts.end(), index) -
           sectionStarts.begin();
}

double ListViewportMeasure::rowTop(std::int64_t index) const {
    return rowHeight * static_cast<double>(index) +
           sectionHeaderHeight * static_cast<double>(headersAbove(index));
}

bool ListViewportMeasure::sectionStartsAt(std::int64_t index) const {
    return std::binary_search(sectionStarts.begin(), sectionStarts.end(), index);
}

void ListViewportMeasure::clamp(WindowListViewport& viewport) const {
    viewport.clampOffset(rowCount, rowHeight,
                         sectionHeaderHeight * static_cast<double>(sectionCount()));
}

void ListViewportMeasure::reveal(WindowListViewport& viewport, std::int64_t index) const {
    const double top = rowTop(index);
    const double header = treeSectionStartsAt(index) ? sectionHeaderHeight : 0;
    const double offset = viewport.offsetInPoints;
    const double visible = visibleHeight(viewport);
    const double topMargin = offset > 0 ? edgeMargin : 0;
    if (top - header < offset + topMargin) {
        viewport.offsetInPoints = std::max(0.0, top - header - edgeMargin);
    } else {
        // No margin below the last row once the list ends inside the view.
        const double bottomMargin = contentHeight() <= visible + offset ? 0 : edgeMargin;
        if (top + rowHeight > offset + visible - bottomMargin) {
            viewport.offsetInPoints = top + rowHeight + edgeMargin - visible;
        }
    }
    clamp(viewport);
}

void ListViewportMeasure::follow(WindowListViewport& viewport, std::int64_t index,
                                 std::optional<double> topBefore) const {
    if (index < 0 || index >= rowCount || topBefore == rowTop(index)) {
        clamp(viewport);
        return;
    }
    reveal(viewport, index);
}

void ListViewportMeasure::centre(WindowListViewport& viewport, std::int64_t index) const {
    const double visible = visibleHeight(viewport);
    viewport.offsetInPoints = rowTop(index) - rowHeight * std::floor(visible / rowHeight * 0.5);
    clamp(viewport);
    if (treeSectionStartsAt(index)) {
        reveal(viewport, index);
    }
}

void ListViewportMeasure::scroll(WindowListViewport& viewport, double delta) const {
    const double largest = std::max(0.0, contentHeight() - visibleHeight(viewport));
    viewport.offsetInPoints = std::min(std::max(0.0, viewport.offsetInPoints + delta), largest);
}

void ListViewportMeasure::refit(WindowListViewport& viewport, std::int64_t rowLimit,
                                double visibleHeight) const {
    viewport.rowLimit = rowLimit;
    viewport.viewportHeight = visibleHeight;
    const double largest = std::max(0.0, contentHeight() - visibleHeight);
    viewport.offsetInPoints = std::min(std::max(viewport.offsetInPoints, 0.0), largest);
}

}  // namespace vorsett
