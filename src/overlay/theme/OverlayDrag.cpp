#include "overlay/theme/OverlayDrag.h"

#include <algorithm>
#include <cmath>

#include "overlay/theme/OverlayChrome.h"
#include "overlay/theme/OverlayLayout.h"

namespace vorsett {

namespace {

// A move shorter than this is a click, not a drag.
constexpr double moveThreshold = 3;
// Offsets this close to the centre snap to it.
constexpr double centreSnapDistance = 20;

}  // namespace

std::int64_t OverlayDrag::Session::maximumRowCount() const {
    double fixedHeight = OverlayChrome::height(showsPreview);
    double rows =
        std::floor((visibleFrame.height() - 2 * OverlayChrome::screenMargin - fixedHeight) /
                   rowHeight(density));
    // Written so that a frame whose height is not a number gives the minimum.
    if (!(rows >= static_cast<double>(OverlayGeometry::minimumRowCount))) {
        return OverlayGeometry::minimumRowCount;
    }
    if (rows > static_cast<double>(OverlayGeometry::maximumRowCount)) {
        return OverlayGeometry::maximumRowCount;
    }
    return static_cast<std::int64_t>(rows);
}

OverlayGeometry OverlayDrag::Session::geometry(Size translation) const {
    switch (kind.kase) {
        case Kind::Case::divider:
            return dividerGeometry(translation);
        case Kind::Case::resize:
            return resizeGeometry(translation);
        case Kind::Case::move:
            return moveGeometry(translation);
    }
    return storedGeometry;
}

std::optional<double> OverlayDrag::Session::liveRowsHeight(Size translation) const {
    if (kind.kase != Kind::Case::resize) {
        return std::nullopt;
    }
    return resizedRowsHeight(translation);
}

OverlayGeometry OverlayDrag::Session::dividerGeometry(Size translation) const {
    const double list = fittedGeometry.listWidth;
    const double preview = fittedGeometry.previewWidth;
    double d = translation.width;
    d = std::max(d, OverlayGeometry::minimumListWidth - list);
    d = std::max(d, preview - OverlayGeometry::maximumPreviewWidth);
    // The upper limits are applied last, so they win when the limits cross.
    d = std::min(d, OverlayGeometry::maximumListWidth - list);
    d = std::min(d, preview - OverlayGeometry::minimumPreviewWidth);

    OverlayGeometry result = storedGeometry;
    result.listWidth = list + d;
    result.previewWidth = preview - d;
    return result;
}

std::optional<double> OverlayDrag::Session::resizedRowsHeight(Size translation) const {
    if (!kind.edges.hasVerticalEdge()) {
        return std::nullopt;
    }
    const double r = rowHeight(density);
    const double sign = kind.edges.contains(Edges::top()) ? 2 : -2;
    double h = r * static_cast<double>(fittedGeometry.rowCount) + sign * translation.height;
    h = std::max(h, r * static_cast<double>(OverlayGeometry::minimumRowCount));
    h = std::min(h, r * static_cast<double>(maximumRowCount()));
    return h;
}

OverlayGeometry OverlayDrag::Session::resizeGeometry(Size translation) const {
    OverlayGeometry result = storedGeometry;
    const Edges edges = kind.edges;
    const double list = fittedGeometry.listWidth;
    const double preview = fittedGeometry.previewWidth;

    if (edges.hasHorizontalEdge()) {
        // The panel stays centred, so each side moves by the pointer's travel.
        const double change = (edges.contains(Edges::right()) ? 2 : -2) * translation.width;
        if (showsPreview) {
            const double total = list + preview + change;
            const double available = visibleFrame.width() - 2 * OverlayChrome::screenMargin -
                                     OverlayChrome::widthWithPreview;
            const double newTotal =
                std::max(std::min({total, available, OverlayChrome::maximumColumnsWidth}),
                         OverlayChrome::minimumColumnsWidth);
            // Both columns keep their proportion.
            double newList = std::min(
                std::max(newTotal * list / (list + preview), OverlayGeometry::minimumListWidth),
                OverlayGeometry::maximumListWidth);
            double newPreview = newTotal - newList;
            if (newPreview < OverlayGeometry::minimumPreviewWidth) {
                newPreview = OverlayGeometry::minimumPreviewWidth;
                newList = newTotal - newPreview;
            }
            if (newPreview > OverlayGeometry::maximumPreviewWidth) {
                newPreview = OverlayGeometry::maximumPreviewWidth;
                newList = newTotal - newPreview;
            }
            result.listWidth = newList;
            result.previewWidth = newPreview;
        } else {
            const double upper =
                std::max(std::min(visibleFrame.width() - 2 * OverlayChrome::screenMargin -
                                      OverlayChrome::widthWithoutPreview,
                                  OverlayGeometry::maximumListWidth),
                         OverlayGeometry::minimumListWidth);
            result.listWidth =
                std::min(std::max(list + change, OverlayGeometry::minimumListWidth), upper);
        }
    }

    if (auto h = resizedRowsHeight(translation)) {
        result.rowCount = static_cast<std::int64_t>(std::round(*h / rowHeight(density)));
    }
    return result;
}

OverlayGeometry OverlayDrag::Session::moveGeometry(Size translation) const {
    if (std::hypot(translation.width, translation.height) < moveThreshold) {
        return storedGeometry;
    }
    // The offset is a fraction of the visible frame's height; a frame without
    // height (a screen being reconfigured) gives no position to store.
    const double visibleHeight = visibleFrame.height();
    if (!(visibleHeight > 0) || !std::isfinite(visibleHeight)) {
        return storedGeometry;
    }

    OverlayLayout layout;
    layout.density = density;
    layout.geometry = fittedGeometry;
    layout.showsPreview = showsPreview;
    const double panelHeight = layout.panelSize().height;

    const double lower =
        visibleFrame.minY() + OverlayChrome::screenMargin + panelHeight / 2 - visibleFrame.midY();
    const double upper =
        visibleFrame.maxY() - OverlayChrome::screenMargin - panelHeight / 2 - visibleFrame.midY();
    double offset = fittedGeometry.verticalOffset * visibleHeight + translation.height;
    if (std::abs(offset) <= centreSnapDistance) {
        offset = std::max(0.0, lower);
    } else {
        offset = std::max(offset, lower);
    }
    // The upper limit wins when the limits cross.
    offset = std::min(offset, upper);

    const double fraction = offset / visibleHeight;
    if (!std::isfinite(fraction)) {
        return storedGeometry;
    }
    OverlayGeometry result = storedGeometry;
    result.verticalOffset = fraction;
    return result;
}

}  // namespace vorsett
