#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "overlay/views/SwitcherContentViewModel.h"
#include "platform/Color.h"
#include "platform/Geometry.h"

namespace vorsett {

// The frozen geometry of the root list, taken when the user drills into an
// application so that the rail shows each root target's icon exactly where
// its row showed it. Frames are in the rail's document coordinates: flipped,
// origin at the unscrolled rail's top left, which lies at (0, 52) of the
// list view.
struct OverlayRailSnapshot {
    struct Slot {
        SwitchTargetIdentity identity;
        Rect rowFrame;
        Rect iconFrame;
        std::optional<SwitchRailTargetKey> key;
        // The base colour of the ghost card of a target with children.
        std::optional<Color> ghostApplicationColor;

        friend bool operator==(const Slot&, const Slot&) = default;
    };

    std::vector<Slot> railSlots;
    double initialScrollOffset = 0;
    double contentHeight = 0;

    friend bool operator==(const OverlayRailSnapshot&, const OverlayRailSnapshot&) = default;
};

}  // namespace vorsett

namespace vorsett {

// The colour of an application icon's ghost card; absent when none can be
// told.
using GhostColorProvider = std::function<std::optional<Color>(const IconHandle&)>;

// The snapshot of the list showing `model`. While the model already shows
// the rail (or without a model) the stored snapshot is kept, so drilling
// further down keeps the root list's geometry.
std::optional<OverlayRailSnapshot> makeRailSnapshot(
    const SwitcherContentViewModel* model, const std::optional<OverlayRailSnapshot>& stored,
    const GhostColorProvider& ghostColor);

// The slot of target `index`, whose row lies at `rowFrame` in the list view.
OverlayRailSnapshot::Slot makeRailSlot(std::int64_t index, const Rect& rowFrame,
                                       const SwitcherContentViewModel& model,
                                       const GhostColorProvider& ghostColor);

// The rail's frame in the list view; the zero rectangle without the rail.
Rect railFrame(const OverlayLayout& layout);

}  // namespace vorsett
