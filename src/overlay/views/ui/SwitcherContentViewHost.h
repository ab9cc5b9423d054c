#pragma once

#include <vector>

#include "overlay/views/ContentTexts.h"
#include "overlay/views/SwitcherContentInputCallbacks.h"
#include "overlay/views/SwitcherContentViewModel.h"
#include "platform/Geometry.h"

class QWidget;

namespace vorsett {

class OverlayChromeView;

// What the list view's pointer input (`SwitcherContentPointerEvents`) and its
// accessibility tree (`SwitcherContentAccessibility`) read from the list view
// that owns them. The list view implements it; both read it afresh at every
// event, so they never hold a stale copy of the list's state.
//
// The list view drives them so:
// - `event()` hands every event to `SwitcherContentPointerEvents::handle` first;
// - an apply re-anchors the pointer (`reanchorPointerActivation`) when the
//   selection or the scope path changed, and a keyboard move does the same;
//   the first apply after a reset leaves the gate unanchored (an empty
//   `setPointerActivation`) for the panel's owner to set once shown;
// - an apply gives the tree the view's own role, label and value
//   (`setListElement`), posts `postValueChanged` when the highlight moved,
//   then calls `modelDidApply` once the new rows are laid out, and on the
//   primary panel `postSelectedChildrenChanged` after its announcement;
// - a reset calls `SwitcherContentAccessibility::reset`.
class SwitcherContentViewHost {
  public:
    virtual ~SwitcherContentViewHost() = default;

    // The list view itself. Pointer locations are in its own coordinates
    // (origin top left), and its accessibility children are the tree's.
    virtual QWidget* hostWidget() const = 0;
    // The model of the last apply; null before the first apply and after a
    // reset.
    virtual const SwitcherContentViewModel* hostViewModel() const = 0;
    // The list rectangle of the last apply (the layout's list frame).
    virtual Rect hostListRect() const = 0;
    // The rows laid out inside the list rectangle by the last apply, clipped
    // to it, in index order.
    virtual const std::vector<VisibleRow>& hostVisibleRows() const = 0;
    // The tool-tip areas over the rows' state symbols.
    virtual const std::vector<StatusToolTip>& hostStatusToolTips() const = 0;
    // The chrome child view (header and search bar), laid over the list view
    // at its bounds; null while there is none.
    virtual OverlayChromeView* hostChromeView() const = 0;
    // The rail child view; null while there is none.
    virtual QWidget* hostRailView() const = 0;
    // Where the intents go.
    virtual const SwitcherContentInputCallbacks& hostCallbacks() const = 0;
};

}  // namespace vorsett
