#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "overlay/theme/ResolvedOverlayGeometry.h"
#include "platform/Geometry.h"
#include "settings/Density.h"
#include "settings/OverlayGeometry.h"

namespace vorsett {

// Where the overlay's panels go and how big they are, and the geometry the
// pointer's double clicks write: rules shared by presenting, laying out,
// pre-warming and following the pointer, so that every panel frame comes from
// the same arithmetic.
namespace OverlayPlacement {

// The panel of a layout with `geometry`, no search bar, no rail and no rows.
Size panelSize(const ResolvedOverlayGeometry& geometry, Density density, bool showsPreview);

// The height of the list's visible part in that layout.
double listHeight(const ResolvedOverlayGeometry& geometry, Density density, bool showsPreview);

// The stored geometry resolved for the density with the live rows height
// attached, fitted to `visibleSize` when there is a screen.
ResolvedOverlayGeometry fittedGeometry(const OverlayGeometry& stored,
                                       std::optional<double> liveRowsHeight, Density density,
                                       bool showsPreview, std::optional<Size> visibleSize);

// A panel of `size` centred across the visible frame (y up) and raised by the
// vertical offset times its height, kept 24 points from its bottom and top;
// when the panel is too tall for both, the top margin wins.
Rect panelFrame(const Rect& visibleFrame, Size size, double verticalOffset);

// The divider's double click: the default split of the fitted columns' total
// width, within the bounds of both columns, written over `stored`.
OverlayGeometry dividerResetGeometry(const ResolvedOverlayGeometry& fitted,
                                     const OverlayGeometry& stored, bool comfortable);

// The move handle's double click: centred vertically, nothing else changed.
OverlayGeometry centredGeometry(const OverlayGeometry& stored);

// The pixel size of the preview area one panel shows at `scale`, no larger
// than 1600 on its longer side.
Size previewPixelSize(const ResolvedOverlayGeometry& fitted, Density density, double scale);

// The largest of the panels' preview sizes (by the longer side, the first of
// equal ones); zero without panels.
Size largestPreviewSize(const std::vector<Size>& sizes);

// The list height of a rows-height settle at progress `t` (0 to 1) of its
// 0.15 s: a cubic ease-out from `start` to `target`.
double settledRowsHeight(double start, double target, double t);

constexpr double rowsHeightSettleDuration = 0.15;
// Height changes smaller than this snap instead of animating.
constexpr double rowsHeightSettleThreshold = 0.5;
constexpr double maximumPreviewPixels = 1600;

}  // namespace OverlayPlacement

}  // namespace vorsett
