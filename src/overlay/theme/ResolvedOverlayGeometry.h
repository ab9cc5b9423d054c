#pragma once

#include <cstdint>
#include <optional>

#include "overlay/theme/Density.h"
#include "platform/Geometry.h"

namespace vorsett {

// The overlay geometry actually used for a layout: every member present.
struct ResolvedOverlayGeometry {
    double listWidth = 0;
    double previewWidth = 0;
    std::int64_t rowCount = 0;
    // Fraction of the visible frame's height by which the panel's centre sits
    // above (positive) or below the middle of the screen.
    double verticalOffset = 0;
    // The height of the rows area while the user resizes the panel vertically;
    // when present it stands in for row height x rowCount in every layout.
    std::optional<double> liveRowsHeight;

    // Free space kept between the panel and each side of the visible frame.
    static constexpr double screenMargin = 24;

    // Shrinks the geometry so that a panel laid out from it fits a visible
    // frame of `visibleSize` with `screenMargin` free on each side. The lower
    // bounds of the widths and of the row count win over the budget, so on a
    // tiny screen the panel may still overflow. Never raises the row count.
    ResolvedOverlayGeometry fitted(Size visibleSize, Density density, bool showsPreview) const;

    friend bool operator==(const ResolvedOverlayGeometry&,
                           const ResolvedOverlayGeometry&) = default;
};

}  // namespace vorsett
