#pragma once

#include <cstdint>
#include <vector>

#include "overlay/theme/OverlayRowGeometry.h"
#include "overlay/theme/ResolvedOverlayGeometry.h"
#include "platform/Geometry.h"
#include "settings/Density.h"
#include "switching/SwitchTargetSection.h"

namespace vorsett {

// The frames of the overlay panel's parts, computed from a fitted geometry
// and what the overlay shows. Frames are in the panel content's flipped
// coordinates (origin top left, y down), in points, and computed afresh on
// every request.
struct OverlayLayout {
    Density density = Density::compact;
    ResolvedOverlayGeometry geometry;
    // Carried for the views; no frame depends on it.
    bool searchVisible = false;
    bool showsPreview = false;
    // The application rail at the left of the list.
    bool showsRail = false;
    std::int64_t listRowCount = 0;
    std::vector<SwitchTargetSection> listSections;
    // Carried for the views; no frame depends on it.
    double listScrollOffset = 0;

    Size panelSize() const;
    Rect listFrame() const;
    // The same rectangle as `listFrame`, under the name the list view's
    // layout, hit zones and model application use.
    Rect listRegionFrame() const { return listFrame(); }
    // The zero rectangle without the preview column.
    Rect previewFrame() const;
    Rect headerFrame() const;
    // The part of the preview column under the header that shows the preview
    // image; the zero rectangle without the preview column.
    Rect previewRegionFrame() const;
    // The surface behind the preview column: from 8 pt right of the list to
    // the panel's right edge, from under the search bar to the panel's
    // bottom; the zero rectangle without the preview column. The highlighted
    // row's tab crosses the 8 pt gap into it.
    Rect sheetRegionFrame() const;
    // Section headings and rows.
    double listContentHeight() const;
    OverlayRowGeometry rowGeometry() const;

    // The height of the rows area: the live height of a vertical resize when
    // there is one, else whole rows.
    double rowsHeight() const;

    friend bool operator==(const OverlayLayout&, const OverlayLayout&) = default;
};

}  // namespace vorsett
