#include "control/OverlayPlacement.h"

#include <algorithm>
#include <cmath>

#include "overlay/theme/OverlayChrome.h"
#include "overlay/theme/OverlayLayout.h"

namespace vorsett::OverlayPlacement {

namespace {

OverlayLayout bareLayout(const ResolvedOverlayGeometry& geometry, Density density,
                         bool showsPreview) {
    OverlayLayout layout;
    layout.density = density;
    layout.geometry = geometry;
    layout.searchVisible = false;
    layout.showsPreview = showsPreview;
    layout.showsRail = false;
    return layout;
}

}  // namespace

Size panelSize(const ResolvedOverlayGeometry& geometry, Density density, bool showsPreview) {
    return bareLayout(geometry, density, showsPreview).panelSize();
}

double listHeight(const ResolvedOverlayGeometry& geometry, Density density, bool showsPreview) {
    return bareLayout(geometry, density, showsPreview).listFrame().height();
}

ResolvedOverlayGeometry fittedGeometry(const OverlayGeometry& stored,
                                       std::optional<double> liveRowsHeight, Density density,
                                       bool showsPreview, std::optional<Size> visibleSize) {
    ResolvedOverlayGeometry geometry = ResolvedOverlayGeometry::resolved(stored, density);
    geometry.liveRowsHeight = liveRowsHeight;
    if (!visibleSize) {
        return geometry;
    }
    return geometry.fitted(*visibleSize, density, showsPreview);
}

Rect panelFrame(const Rect& visibleFrame, Size size, double verticalOffset) {
    const double margin = OverlayChrome::screenMargin;
    const double x = visibleFrame.midX() - size.width / 2;
    double y = visibleFrame.midY() + verticalOffset * visibleFrame.height() - size.height / 2;
    y = std::max(y, visibleFrame.minY() + margin);
    // Applied last, so the top margin holds when both cannot.
    y = std::min(y, visibleFrame.maxY() - margin - size.height);
    return Rect{x, y, size.width, size.height};
}

OverlayGeometry dividerResetGeometry(const ResolvedOverlayGeometry& fitted,
                                     const OverlayGeometry& stored, bool comfortable) {
    const double defaultList = ResolvedOverlayGeometry::defaultListWidth;
    const double defaultPreview = comfortable
                                      ? ResolvedOverlayGeometry::defaultComfortablePreviewWidth
                                      : ResolvedOverlayGeometry::defaultCompactPreviewWidth;
    const double ratio = defaultList / (defaultList + defaultPreview);
    const double total = fitted.listWidth + fitted.previewWidth;
    double list = std::min(std::max(std::round(ratio * total), OverlayGeometry::minimumListWidth),
                           OverlayGeometry::maximumListWidth);
    double preview = total - list;
    if (preview < OverlayGeometry::minimumPreviewWidth) {
        preview = OverlayGeometry::minimumPreviewWidth;
        list = total - preview;
    } else if (preview > OverlayGeometry::maximumPreviewWidth) {
        preview = OverlayGeometry::maximumPreviewWidth;
        list = total - preview;
    }
    OverlayGeometry result = stored;
    result.listWidth = list;
    result.previewWidth = preview;
    return result.clamped();
}

OverlayGeometry centredGeometry(const OverlayGeometry& stored) {
    OverlayGeometry result = stored;
    result.verticalOffset = 0;
    return result;
}

Size previewPixelSize(const ResolvedOverlayGeometry& fitted, Density density, double scale) {
    const double rows = rowHeight(density) * static_cast<double>(fitted.rowCount);
    Size size{fitted.previewWidth * scale, std::max(0.0, rows - 80 - 64) * scale};
    const double larger = std::max(size.width, size.height);
    if (larger > maximumPreviewPixels) {
        const double factor = maximumPreviewPixels / larger;
        size = Size{size.width * factor, size.height * factor};
    }
    return size;
}

Size largestPreviewSize(const std::vector<Size>& sizes) {
    Size largest;
    double largestSide = -1;
    for (const Size& size : sizes) {
        const double side = std::max(size.width, size.height);
        if (side > largestSide) {
            largest = size;
            largestSide = side;
        }
    }
    return largest;
}

double settledRowsHeight(double start, double target, double t) {
    const double progress = std::min(std::max(t, 0.0), 1.0);
    const double remaining = 1 - progress;
    return start + (target - start) * (1 - remaining * remaining * remaining);
}

}  // namespace vorsett::OverlayPlacement
