#include "overlay/theme/OverlayLayout.h"

#include <algorithm>

#include "overlay/theme/OverlayChrome.h"

namespace vorsett {

namespace {

constexpr double listTop = 60;
constexpr double listLeft = 8;
constexpr double railWidth = 64;
constexpr double previewHeaderHeight = 80;
constexpr double bottomHeaderHeight = 92;
constexpr double tabsHeadingHeight = 28;
constexpr double sectionHeadingHeight = 24;

}  // namespace

double OverlayLayout::rowsHeight() const {
    if (geometry.liveRowsHeight) {
        return *geometry.liveRowsHeight;
    }
    return rowHeight(density) * static_cast<double>(geometry.rowCount);
}

Size OverlayLayout::panelSize() const {
    double columns = geometry.listWidth + (showsPreview ? geometry.previewWidth : 0);
    return Size{columns + OverlayChrome::width(showsPreview),
                rowsHeight() + OverlayChrome::height(showsPreview)};
}

Rect OverlayLayout::listFrame() const {
    // The rail takes the left of the list; the list's right edge stays put.
    double width = geometry.listWidth + (showsPreview ? 8 : 116);
    double x = listLeft;
    if (showsRail) {
        x += railWidth;
        width -= railWidth;
    }
    return Rect{x, listTop, width, rowsHeight() + 24};
}

Rect OverlayLayout::previewFrame() const {
    if (!showsPreview) {
        return Rect{};
    }
    return Rect{listFrame().maxX() + 16, 68, geometry.previewWidth, rowsHeight()};
}

Rect OverlayLayout::headerFrame() const {
    if (showsPreview) {
        Rect preview = previewFrame();
        return Rect{preview.minX(), listRegionFrame().minY(), preview.width(), previewHeaderHeight};
    }
    // Without the preview the header is the band under the list.
    double x = rowGeometry().iconFrame.minX();
    return Rect{x, listRegionFrame().maxY(), panelSize().width - 16 - x, bottomHeaderHeight};
}

Rect OverlayLayout::previewRegionFrame() const {
    if (!showsPreview) {
        return Rect{};
    }
    double columnLeft = listFrame().maxX() + 8;
    double x = columnLeft + 16;
    double y = headerFrame().maxY() + 10;
    double width = std::max(panelSize().width - columnLeft - 32, 0.0);
    double height = std::max(previewFrame().maxY() - y, 0.0);
    return Rect{x, y, width, height};
}

Rect OverlayLayout::sheetRegionFrame() const {
    if (!showsPreview) {
        return Rect{};
    }
    const double x = listFrame().maxX() + 8;
    const Size panel = panelSize();
    return Rect{x, 52, panel.width - x, panel.height - 52};
}

double OverlayLayout::listContentHeight() const {
    double height = 0;
    for (const SwitchTargetSection& section : listSections) {
        height += section.kind.isWindowTabs() ? tabsHeadingHeight : sectionHeadingHeight;
    }
    return height + rowHeight(density) * static_cast<double>(listRowCount);
}

OverlayRowGeometry OverlayLayout::rowGeometry() const {
    const double w = geometry.listWidth + (showsPreview ? 8 : 116);
    const double r = rowHeight(density);
    OverlayRowGeometry row;
    row.rowFrame = Rect{8, 0, w, r};
    row.iconSlotFrame = Rect{16, 0, 32, r};
    row.iconFrame = Rect{18, r / 2 - 14, 28, 28};
    row.textFrame = Rect{58, 0, std::max(w - 62, 0.0), r};
    row.trailingFrame = Rect{w - 4, 0, 0, r};
    row.selectionFrame = Rect{8, 0, showsPreview ? w + 8 : w, r};
    row.joinRadius = showsPreview ? 10 : 0;
    row.markFrame = Rect{8, r / 2 - 11, 3, 22};
    row.isJoined = showsPreview;
    return row;
}

}  // namespace vorsett
