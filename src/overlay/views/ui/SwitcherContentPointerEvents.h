#pragma once

#include <memory>

#include "overlay/views/SwitcherContentPointer.h"
#include "overlay/views/ui/SwitcherContentViewHost.h"

class QEvent;
class QPointF;
class QWidget;

namespace vorsett {

// The list view's pointer input in Qt: the list view owns one and forwards
// its events to `handle` from its `event()` override:
//
//     bool SwitcherContentView::event(QEvent* e) {
//         return (pointerEvents_ && pointerEvents_->handle(e)) || QWidget::event(e);
//     }
//
// The view gets events before its members exist and after they are gone (a
// child added or removed; turning on mouse tracking, which this constructor
// does), hence a pointer that starts null, is set in the view's constructor
// body and is reset first in its destructor.
//
// It turns presses, double clicks, moves, releases, wheel events, enter and
// leave and tool-tip requests into the host's callbacks and sets the view's
// cursor. An event it does not take (a press outside rows and drag zones, a
// scroll outside the list) answers false and goes on to QWidget, which
// passes it to the parent.
class SwitcherContentPointerEvents final : private SwitcherContentPointerHost {
  public:
    // Turns on mouse tracking for `view`, so that moves arrive without a
    // button held. The pointer's current position becomes the activation
    // origin.
    SwitcherContentPointerEvents(QWidget* view, SwitcherContentViewHost& host);

    bool handle(QEvent* event);

    // After an apply that changed the selection or the scope path, and after
    // a keyboard move: the pointer resting where it is does not take the
    // hover until it travels again.
    void reanchorPointerActivation();

    // The pointer's current position in screen points with y upward, as the
    // drag translations and the activation origin use them.
    static Point currentPointerLocation();
    // A position in Qt's global coordinates as the gate and the drags measure
    // it.
    static Point screenLocation(const QPointF& global);

    // Replaces the gate, its origin measured as `screenLocation` does.
    void setPointerActivation(const OverlayPointerActivation& activation);

    // The drag a press at `point` (in the view) would start, and the row
    // there, as of the host's current state.
    std::optional<OverlayDrag::Kind> dragKind(Point point) const {
        return pointerZones().dragKind(point);
    }
    std::optional<std::int64_t> rowIndex(Point point) const {
        return pointerZones().rowIndex(point);
    }

    const SwitcherContentPointerInput& input() const { return input_; }

  private:
    SwitcherContentPointerZones pointerZones() const override;
    const SwitcherContentInputCallbacks& pointerCallbacks() const override;
    void setPointerCursor(const PointerCursor& cursor) override;

    QWidget* view_;
    SwitcherContentViewHost& host_;
    SwitcherContentPointerInput input_;
};

}  // namespace vorsett
