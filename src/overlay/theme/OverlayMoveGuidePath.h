#pragma once

#include <vector>

#include "platform/Geometry.h"

namespace vorsett {

// The dashed cross drawn over a screen while the panel is moved: the screen's
// centre lines, broken where the panel (with a margin) covers them.
struct OverlayMoveGuidePath {
    struct Segment {
        Point start;
        Point end;

        friend bool operator==(const Segment&, const Segment&) = default;
    };

    // Room left between the panel and the lines.
    static constexpr double panelGap = 12;
    static constexpr double centredOpacity = 0.95;
    static constexpr double offCentreOpacity = 0.5;

    // The segments in the guide window's coordinates (origin at the screen's
    // bottom left, y upward). `screenFrame`, `visibleFrame` and `panelFrame`
    // are in screen coordinates with y upward.
    static std::vector<Segment> segments(const Rect& screenFrame, const Rect& visibleFrame,
                                         const Rect& panelFrame);

    // Brighter when the panel sits exactly at the vertical centre.
    static constexpr double opacity(bool isCentered) {
        return isCentered ? centredOpacity : offCentreOpacity;
    }
};

}  // namespace vorsett
