#pragma once

#include <cstdint>
#include <optional>

#include "platform/Geometry.h"
#include "settings/Density.h"
#include "settings/OverlayGeometry.h"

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

    // What an absent stored member stands for.
    static constexpr double defaultListWidth = 420;
    static constexpr double defaultCompactPreviewWidth = 396;
    static constexpr double defaultComfortablePreviewWidth = 504;
    static constexpr std::int64_t defaultRowCount = 9;

    // The stored geometry with its absent members filled with their defaults
    // for `density`. Present members are copied as they are, without clamping.
    static ResolvedOverlayGeometry resolved(const OverlayGeometry& stored, Density density);

    // Shrinks the geometry so that a panel laid out from it fits a visible
    // frame of `visibleSize` with the chrome's screen margin free on each
    // side. The lower bounds of the widths and of the row count win over the
    // budget, so on a tiny screen the panel may still overflow. Never raises
    // the row count.
    ResolvedOverlayGeometry fitted(Size visibleSize, Density density, bool showsPreview) const;

    friend bool operator==(const ResolvedOverlayGeometry&,
                           const ResolvedOverlayGeometry&) = default;
};

}  // namespace vorsett
