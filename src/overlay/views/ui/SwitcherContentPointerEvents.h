#pragma once

#include <memory>

#include "overlay/views/SwitcherContentPointer.h"
#include "overlay/views/ui/SwitcherContentViewHost.h"

class QEvent;
class QWidget;

namespace vorsett {

// The list view's pointer input in Qt: the list view owns one and forwards
// its events to `handle` from its `event()` override:
//
//     bool SwitcherContentView::event(QEvent* e) {
//         return pointerEvents_.handle(e) || QWidget::event(e);
//     }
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
