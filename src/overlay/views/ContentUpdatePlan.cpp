#include "overlay/views/ContentUpdatePlan.h"

#include <algorithm>
#include <cmath>

#include "overlay/views/ContentTexts.h"
#include "overlay/views/PreviewColumn.h"

namespace vorsett {

namespace {

// The smallest rectangle on whole points that holds `rect`.
Rect integral(const Rect& rect) {
    const double x0 = std::floor(rect.minX());
    const double y0 = std::floor(rect.minY());
    return Rect{x0, y0, std::ceil(rect.maxX()) - x0, std::ceil(rect.maxY()) - y0};
}

}  // namespace

bool sameEnvironment(const OverlayAppearanceEnvironment& a, const OverlayAppearanceEnvironment& b) {
    return a == b;
}

ContentChange contentChange(const SwitcherContentViewModel* previous,
                            const SwitcherContentViewModel& next, bool environmentUnchanged) {
    ContentChange change;
    change.listUnchanged = previous != nullptr && previous->hasSameListContent(next);
    change.scrollUnchanged = change.listUnchanged && environmentUnchanged &&
                             previous->listScrollOffset == next.listScrollOffset;
    change.rowsKept = change.listUnchanged && previous->breadcrumbTitles == next.breadcrumbTitles &&
                      previous->density == next.density;
    return change;
}

bool reanchorsPointer(const SwitcherContentViewModel* previous,
                      const SwitcherContentViewModel& next) {
    return previous == nullptr || previous->selectedIndex != next.selectedIndex ||
           previous->breadcrumbTitles != next.breadcrumbTitles;
}

bool accessibilityValueChanged(const SwitcherContentViewModel* previous,
                               const SwitcherContentViewModel& next) {
    if (previous == nullptr || previous->targets.size() != next.targets.size()) {
        return true;
    }
    return previous->highlightedIdentityDescription() != next.highlightedIdentityDescription();
}

std::string listAccessibilityValue(const SwitcherContentViewModel& model) {
    const SwitchTarget* highlighted = model.highlightedTarget();
    if (highlighted == nullptr) {
        return emptyStateTexts(model).title;
    }
    if (const WindowModel* window = targetWindow(*highlighted)) {
        return windowAccessibilityLabel(*window, 0, true, 0, true, &model);
    }
    return applicationDescription(*targetApplication(*highlighted));
}

ContentInvalidation contentInvalidation(const SwitcherContentViewModel* previous,
                                        const SwitcherContentViewModel& next, bool scrollUnchanged,
                                        const Rect& bounds) {
    ContentInvalidation invalidation;
    if (previous == nullptr || !scrollUnchanged) {
        invalidation.wholeView = true;
        return invalidation;
    }
    const OverlayLayout layout = next.overlayLayout();
    if (previous->selectedIndex != next.selectedIndex ||
        previous->hoveredIndex != next.hoveredIndex) {
        std::vector<std::int64_t> indexes{previous->selectedIndex, next.selectedIndex};
        if (previous->hoveredIndex) {
            indexes.push_back(*previous->hoveredIndex);
        }
        if (next.hoveredIndex) {
            indexes.push_back(*next.hoveredIndex);
        }
        std::sort(indexes.begin(), indexes.end());
        indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
        const Rect list = layout.listFrame();
        const Rect clip = list.intersection(bounds);
        const bool drawsConnector = next.showsPreviewColumn && next.theme == OverlayTheme::mist;
        for (std::int64_t index : indexes) {
            if (index < 0 || index >= static_cast<std::int64_t>(next.targets.size())) {
                continue;
            }
            const Rect row = next.rowFrame(index, list);
            if (!row.intersects(clip)) {
                continue;
            }
            invalidation.rects.push_back(row.intersection(clip));
            if (drawsConnector) {
                // The band that joins the row's selection to the sheet.
                const Rect band =
                    integral(Rect{list.maxX() - 10, row.minY() - 10,
                                  layout.previewRegionFrame().minX() - list.maxX() + 11,
                                  row.height() + 20})
                        .intersection(bounds);
                if (!band.isEmpty()) {
                    invalidation.rects.push_back(band);
                }
            }
        }
    }
    const Rect preview = layout.showsPreview ? layout.previewFrame() : Rect{};
    if (std::optional<Rect> rect = previewInvalidationRect(previous, next, preview)) {
        invalidation.rects.push_back(*rect);
    }
    return invalidation;
}

}  // namespace vorsett
