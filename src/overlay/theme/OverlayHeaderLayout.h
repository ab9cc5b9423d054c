#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/Font.h"
#include "platform/Geometry.h"

namespace vorsett {

// The outcome of fitting the overlay's header into its width: the frame of
// every part (in the chrome's flipped coordinates) and which compaction steps
// were taken. It is only a record of the last fitting; views are positioned
// by the layout pass directly.
struct OverlayHeaderLayout {
    Rect iconFrame;
    std::optional<Rect> identityBadgeFrame;
    Rect titleFrame;
    Rect subtitleFrame;
    // Visible verb buttons in order (open, then rows).
    std::vector<Rect> verbFrames;
    // Shown state chips, left to right; empty when the chips were dropped.
    std::vector<Rect> chipFrames;
    double chipLabelTopInset = 0;
    std::optional<Rect> foldedChipFrame;
    std::int64_t foldedChipCount = 0;
    bool hasUnresolvedChipOverflow = false;
    bool statesAreOmitted = false;
    double compactVerbSidePadding = 0;
    bool verbsAreCompact = false;
    bool chipsAreCompact = false;
    bool titleIsTruncated = false;
    bool subtitleIsTruncated = false;

    // The width left after a row of items, each charged its width and one
    // spacing (the gaps between them and one more before what follows);
    // never below 0. With no items, the available width itself (not below 0).
    static double remainingWidth(const std::vector<double>& widths, double available,
                                 double spacing);

    // The width a row of items needs: the widths with a spacing between each
    // pair, plus a spacing and the extra width when the extra item (the folded
    // chip, standing for `extraCount` states) is shown.
    static double requiredWidth(const std::vector<double>& widths, std::int64_t extraCount,
                                double spacing, double extra);

    // The fonts shared by the header's construction and its layout.
    static const Font& subtitleFont();
    static const Font& chipFont();

    friend bool operator==(const OverlayHeaderLayout&, const OverlayHeaderLayout&) = default;
};

}  // namespace vorsett
