#include "overlay/views/OverlayRailSnapshot.h"

namespace vorsett {

namespace {

// The rail's top edge in the list view.
constexpr double railTop = 52;

std::optional<IconHandle> targetIcon(const SwitchTarget& target) {
    if (const WindowModel* window = targetWindow(target)) {
        return window->applicationIcon;
    }
    return targetApplication(target)->application.icon;
}

}  // namespace

std::optional<OverlayRailSnapshot> makeRailSnapshot(
    const SwitcherContentViewModel* model, const std::optional<OverlayRailSnapshot>& stored,
    const GhostColorProvider& ghostColor) {
    if (model == nullptr || model->showsRail) {
        return stored;
    }
    // The list as it lays itself out without the rail.
    OverlayLayout layout = model->overlayLayout();
    layout.showsRail = false;
    const Rect region = layout.listRegionFrame();
    OverlayRailSnapshot snapshot;
    for (const auto& row : model->rowLayout(region).allRows()) {
        snapshot.railSlots.push_back(makeRailSlot(row.index, row.rect, *model, ghostColor));
    }
    snapshot.initialScrollOffset = model->listScrollOffset;
    snapshot.contentHeight = model->rowHeight() * static_cast<double>(model->targets.size()) + 16 +
                             model->separatorHeight() * static_cast<double>(model->sections.size());
    return snapshot;
}

OverlayRailSnapshot::Slot makeRailSlot(std::int64_t index, const Rect& rowFrame,
                                       const SwitcherContentViewModel& model,
                                       const GhostColorProvider& ghostColor) {
    const SwitchTarget& target = model.targets.at(static_cast<std::size_t>(index));
    const Rect column{rowFrame.minX() + 8, rowFrame.minY(), 32, rowFrame.height()};
    // The rail marks the row under the pointer, even while searching.
    const std::int64_t highlighted = model.hoveredIndex ? *model.hoveredIndex : model.selectedIndex;
    const double side = index == highlighted ? 28 : 24;
    const Rect icon{column.midX() - side / 2, column.midY() - side / 2, side, side};
    const double shift = model.listScrollOffset - railTop;

    OverlayRailSnapshot::Slot slot;
    slot.identity = targetIdentity(target);
    slot.rowFrame = {rowFrame.minX(), rowFrame.minY() + shift, rowFrame.width(), rowFrame.height()};
    slot.iconFrame = {icon.minX(), icon.minY() + shift, icon.width(), icon.height()};
    auto key = model.rootRailKeysByIdentity.find(slot.identity);
    if (key != model.rootRailKeysByIdentity.end()) {
        slot.key = key->second;
    }
    if (!model.isSearching && ghostColor) {
        auto iconHandle = targetIcon(target);
        if (model.childCountsByIdentity.of(slot.identity) > 0 && iconHandle) {
            slot.ghostApplicationColor = ghostColor(*iconHandle);
        }
    }
    return slot;
}

Rect railFrame(const OverlayLayout& layout) {
    if (!layout.showsRail) {
        return {};
    }
    return {0, railTop, 64, layout.listRegionFrame().maxY() - railTop};
}

}  // namespace vorsett
