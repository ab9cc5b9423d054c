#include "overlay/theme/ResolvedOverlayGeometry.h"

#include <algorithm>
#include <cmath>

#include "overlay/theme/OverlayGeometry.h"

namespace vorsett {

namespace {

// The fixed parts of the panel's size around the list and preview columns;
// they must agree with the frames of the overlay layout.
constexpr double previewChromeWidth = 48;
constexpr double listOnlyChromeWidth = 132;
constexpr double previewChromeHeight = 84;
constexpr double listOnlyChromeHeight = 176;

double budget(double visibleLength) {
    double value = visibleLength - 2 * ResolvedOverlayGeometry::screenMargin;
    // `!(value >= 0)` also catches a length that is not a number.
    return !(value >= 0) ? 0 : value;
}

}  // namespace

ResolvedOverlayGeometry ResolvedOverlayGeometry::fitted(Size visibleSize, Density density,
                                                        bool showsPreview) const {
    ResolvedOverlayGeometry result = *this;
    double widthBudget = budget(visibleSize.width);
    double heightBudget = budget(visibleSize.height);

    double fixedHeight = listOnlyChromeHeight;
    if (showsPreview) {
        // The preview column gives way first, then the list.
        result.previewWidth = std::max(
            std::min(result.previewWidth, widthBudget - result.listWidth - previewChromeWidth),
            OverlayGeometry::minimumPreviewWidth);
        result.listWidth = std::max(
            std::min(result.listWidth, widthBudget - result.previewWidth - previewChromeWidth),
            OverlayGeometry::minimumListWidth);
        fixedHeight = previewChromeHeight;
    } else {
        result.listWidth = std::max(std::min(result.listWidth, widthBudget - listOnlyChromeWidth),
                                    OverlayGeometry::minimumListWidth);
    }

    double rowH = rowHeight(density);
    // With an unbounded height the floor is infinite and nothing shrinks.
    double maximumRows = std::max(std::floor((heightBudget - fixedHeight) / rowH),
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
