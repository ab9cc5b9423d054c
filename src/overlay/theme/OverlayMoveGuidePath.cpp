#include "overlay/theme/OverlayMoveGuidePath.h"

namespace vorsett {

std::vector<OverlayMoveGuidePath::Segment> OverlayMoveGuidePath::segments(const Rect& screenFrame,
                                                                          const Rect& visibleFrame,
                                                                          const Rect& panelFrame) {
    const double width = screenFrame.width();
    const double height = screenFrame.height();
    const double x0 = visibleFrame.midX() - screenFrame.minX();
    const double y0 = visibleFrame.midY() - screenFrame.minY();
    const Rect gap{panelFrame.minX() - panelGap - screenFrame.minX(),
                   panelFrame.minY() - panelGap - screenFrame.minY(),
                   panelFrame.width() + 2 * panelGap, panelFrame.height() + 2 * panelGap};

    std::vector<Segment> result;
    if (x0 < gap.minX() || x0 > gap.maxX()) {
        result.push_back({{x0, 0}, {x0, height}});
    } else {
        if (gap.minY() > 0) {
            result.push_back({{x0, 0}, {x0, gap.minY()}});
        }
        if (gap.maxY() < height) {
            result.push_back({{x0, gap.maxY()}, {x0, height}});
        }
    }
    if (y0 < gap.minY() || y0 > gap.maxY()) {
        result.push_back({{0, y0}, {width, y0}});
    } else {
        if (gap.minX() > 0) {
            result.push_back({{0, y0}, {gap.minX(), y0}});
        }
        if (gap.maxX() < width) {
            result.push_back({{gap.maxX(), y0}, {width, y0}});
        }
    }
    return result;
}

}  // namespace vorsett
