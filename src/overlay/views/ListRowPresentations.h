#pragma once

#include <optional>
#include <string>
#include <vector>

#include "overlay/views/ContentTexts.h"
#include "overlay/views/SwitcherContentViewModel.h"

namespace vorsett {

// What the list keeps about its rows between two models so that drawing,
// hit testing, tool tips and assistive technologies need not recompute it:
// the context column of compact rows, the visible rows and the tool tips over
// the window-state symbols.
class ListRowPresentations {
  public:
    // Recomputes the context column; only when the rows changed.
    void rebuild(const SwitcherContentViewModel& model);

    // Recomputes the visible rows of `model` inside the view's `bounds` and
    // the tool tips. Returns true when the tool tips changed, so the owner
    // registers the new rectangles (and leaves them alone otherwise).
    bool updateVisibleRows(const SwitcherContentViewModel& model, const Rect& bounds,
                           double shortcutColumnWidth);

    // The tool tip over the state symbols of row `index` laid out at `frame`,
    // cut to `listRect`; none when the row has no states or they lie outside.
    std::optional<StatusToolTip> statusToolTip(std::int64_t index,
                                               const SwitcherContentViewModel& model,
                                               const Rect& frame, const Rect& listRect,
                                               double shortcutColumnWidth) const;

    const std::vector<std::string>& rowContexts() const { return rowContexts_; }
    double contextColumnWidth() const { return contextColumnWidth_; }
    const Rect& listRect() const { return listRect_; }
    const std::vector<VisibleRow>& visibleRows() const { return visibleRows_; }
    const std::vector<StatusToolTip>& statusToolTips() const { return statusToolTips_; }

  private:
    std::vector<std::string> rowContexts_;
    double contextColumnWidth_ = 0;
    Rect listRect_;
    std::vector<VisibleRow> visibleRows_;
    std::vector<StatusToolTip> statusToolTips_;
};

}  // namespace vorsett
