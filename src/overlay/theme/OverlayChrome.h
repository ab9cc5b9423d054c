#pragma once

#include "settings/Density.h"
#include "settings/OverlayGeometry.h"

namespace vorsett {

// The fixed parts of the overlay panel's size around its list and preview
// columns, and the room it keeps from the screen's edges. The layout, the
// fitting of a geometry to a screen and the drag limits all derive from these,
// so that the panel they compute is the panel that is drawn.
struct OverlayChrome {
    // With the preview column the panel is list + preview + `widthWithPreview`
    // wide and rows + `heightWithPreview` high.
    static constexpr double widthWithPreview = 48;
    static constexpr double heightWithPreview = 84;
    // Without it the panel is list + `widthWithoutPreview` wide and rows +
    // `heightWithoutPreview` high.
    static constexpr double widthWithoutPreview = 132;
    static constexpr double heightWithoutPreview = 176;

    // Free space kept between the panel and each side of the visible frame.
    static constexpr double screenMargin = 24;

    // The narrowest and widest the two columns together may be.
    static constexpr double minimumColumnsWidth =
        OverlayGeometry::minimumListWidth + OverlayGeometry::minimumPreviewWidth;
    static constexpr double maximumColumnsWidth =
        OverlayGeometry::maximumListWidth + OverlayGeometry::maximumPreviewWidth;

    static constexpr double width(bool showsPreview) {
        return showsPreview ? widthWithPreview : widthWithoutPreview;
    }
    static constexpr double height(bool showsPreview) {
        return showsPreview ? heightWithPreview : heightWithoutPreview;
    }
};

// The height of one list row, in points.
constexpr double rowHeight(Density density) {
    return density == Density::comfortable ? 56.0 : 44.0;
}

}  // namespace vorsett
