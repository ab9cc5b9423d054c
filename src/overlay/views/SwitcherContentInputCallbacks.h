#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "overlay/theme/OverlayDrag.h"
#include "platform/Geometry.h"

namespace vorsett {

// The intents the list view reports from the pointer and from assistive
// technologies. The list never changes the session itself: its owner fills
// these in, and each may be left empty, which drops that intent. The list
// view can inherit them, so that its owner sets `view->hoverDidChange`.
struct SwitcherContentInputCallbacks {
    // The row under an active pointer, or nothing when the pointer left the
    // rows.
    std::function<void(std::optional<std::int64_t>)> hoverDidChange;
    // A click on a row, or the press action of a row's accessibility element.
    std::function<void(std::int64_t)> windowDidClick;
    // Points to add to the list's scroll offset.
    std::function<void(double)> scrollDidMove;
    // The scroll-to-visible action of a row's accessibility element.
    std::function<void(std::int64_t)> rowScrollToVisibleDidRequest;
    std::function<void(OverlayDrag::Kind)> overlayDragDidBegin;
    // The translation since the drag's mouse down, in screen points with y
    // upward; always the total, never an increment.
    std::function<void(Size)> overlayDragDidChange;
    std::function<void()> overlayDragDidEnd;
    // A double click on the divider or on empty space: `divider` or `move`.
    std::function<void(OverlayDrag::Kind)> overlayDoubleClickDidRequest;
};

}  // namespace vorsett
