#include "overlay/theme/ResolvedOverlayGeometry.h"

#include <algorithm>
#include <cmath>

#include "overlay/theme/OverlayChrome.h"

namespace vorsett {

namespace {

double budget(double visibleLength) {
    double value = visibleLength - 2 * OverlayChrome::screenMargin;
    // `!(value >= 0)` also catches a length that is not a number.
    return !(value >= 0) ? 0 : value;
}

}  // namespace

ResolvedOverlayGeometry ResolvedOverlayGeometry::resolved(const OverlayGeometry& stored,
                                                          Density density) {
    ResolvedOverlayGeometry result;
    result.listWidth = stored.listWidth.value_or(defaultListWidth);
    result.previewWidth = stored.previewWidth.value_or(density == Density::comfortable
                                                           ? defaultComfortablePreviewWidth
                                                           : defaultCompactPreviewWidth);
    result.rowCount = stored.rowCount.value_or(defaultRowCount);
    result.verticalOffset = stored.verticalOffset.value_or(0);
    result.liveRowsHeight = std::nullopt;
    return result;
}

ResolvedOverlayGeometry ResolvedOverlayGeometry::fitted(Size visibleSize, Density density,
                                                        bool showsPreview) const {
    ResolvedOverlayGeometry result = *this;
    double widthBudget = budget(visibleSize.width);
    double heightBudget = budget(visibleSize.height);

    const double chromeWidth = OverlayChrome::width(showsPreview);
    if (showsPreview) {
        // The preview column gives way first, then the list.
        result.previewWidth =
            std::max(std::min(result.previewWidth, widthBudget - result.listWidth - chromeWidth),
                     OverlayGeometry::minimumPreviewWidth);
        result.listWidth =
            std::max(std::min(result.listWidth, widthBudget - result.previewWidth - chromeWidth),
                     OverlayGeometry::minimumListWidth);
    } else {
        result.listWidth = std::max(std::min(result.listWidth, widthBudget - chromeWidth),
                                    OverlayGeometry::minimumListWidth);
    }

    double rowH = rowHeight(density);
    // With an unbounded height the floor is infinite and nothing shrinks.
    double maximumRows =
        std::max(std::floor((heightBudget - OverlayChrome::height(showsPreview)) / rowH),
                 static_cast<double>(OverlayGeometry::minimumRowCount));
    if (maximumRows < static_cast<double>(result.rowCount)) {
        result.rowCount = static_cast<std::int64_t>(maximumRows);
    }
    if (result.liveRowsHeight) {
        result.liveRowsHeight = std::min(*result.liveRowsHeight, rowH * maximumRows);
    }
    return result;
}

}  // namespace vorsett
