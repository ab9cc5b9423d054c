#pragma once

#include <QPoint>
#include <QPointer>
#include <memory>
#include <vector>

#include "control/PanelSurface.h"
#include "control/StatusMenu.h"

class QMenu;

namespace vorsett {

// The menu of the overlay's menu button on the Qt host: a `QMenu` built from
// the program's description of its items, shown as a pop-up that runs its
// own event loop until it closes. `popUp` hands back the chosen item's
// action without running it; the controller runs it after the overlay has
// closed.
class QtOverlayMenu final : public OverlayMenu {
  public:
    explicit QtOverlayMenu(std::vector<MenuItemDescription> items);
    ~QtOverlayMenu() override;

    QtOverlayMenu(const QtOverlayMenu&) = delete;
    QtOverlayMenu& operator=(const QtOverlayMenu&) = delete;

    // `location` is in the controller's y-up screen coordinates; the menu's
    // top left goes there. A second call while the menu is shown does
    // nothing.
    std::function<void()> popUp(Point location) override;
    // Closes the shown menu without a choice; nothing when none is shown.
    void cancelTracking() override;

    // The Qt menu of the items, each action holding its item's index as data.
    static std::unique_ptr<QMenu> makeMenu(const std::vector<MenuItemDescription>& items);
    // Where a point of the controller's screen coordinates lies in Qt's
    // global coordinates, given the primary screen's Qt geometry.
    static QPoint globalPosition(Point location, const Rect& primaryTopDown);

  private:
    std::vector<MenuItemDescription> items_;
    // The menu while it is shown.
    QPointer<QMenu> shown_;
};

}  // namespace vorsett
