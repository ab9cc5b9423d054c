#pragma once

#include "platform/Geometry.h"

namespace vorsett {

// The inner frames of one list row. x is in panel coordinates of a list
// without the rail; y is relative to the top of the row.
struct OverlayRowGeometry {
    Rect rowFrame;
    // The column that holds the icon.
    Rect iconSlotFrame;
    // The icon square, centred in its column and in the row.
    Rect iconFrame;
    Rect textFrame;
    // The right end of the text area, as a rectangle of zero width.
    Rect trailingFrame;
    // With the preview column the selection reaches into the gap before it.
    Rect selectionFrame;
    // Radius of the inner corners where the selection joins the preview column.
    double joinRadius = 0;
    // The mark at the row's left edge.
    Rect markFrame;
    bool isJoined = false;

    friend bool operator==(const OverlayRowGeometry&, const OverlayRowGeometry&) = default;
};

}  // namespace vorsett
