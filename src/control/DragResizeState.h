#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "control/PanelSurface.h"
#include "overlay/theme/OverlayDrag.h"
#include "platform/Geometry.h"
#include "settings/OverlayGeometry.h"

namespace vorsett {

// What the user's drag of the overlay (moving it, resizing it, moving the
// divider) and the animation that settles the list height afterwards hold
// while they run: the live geometry that stands in for the stored one, the
// live height of the rows, and the move guides. Live values exist only while
// a drag or a settle runs; ending the drag drops them all. Main queue only.
class DragResizeState {
  public:
    // How a frame of the settle animation went.
    enum class SettleStep {
        // No settle runs.
        none,
        // The live rows height moved towards its target.
        running,
        // The settle reached its target and stopped.
        finished,
    };

    // Starts a drag; a settle still running stops.
    void begin(OverlayDrag::Session session);
    bool isDragging() const { return dragging_; }
    // Follows the pointer's translation since the drag began; false without a
    // drag.
    bool follow(Size translation);
    // The drag moves the whole overlay (its guides are shown).
    bool isMoving() const;
    // Ends the drag and any settle, and hides the guides (kept for the next
    // move).
    void end();

    // The geometry standing in for the stored one while dragging.
    const std::optional<OverlayGeometry>& liveGeometry() const { return liveGeometry_; }
    // The height of the rows area while a resize or a settle runs.
    std::optional<double> liveRowsHeight() const { return liveRowsHeight_; }

    // Animates the rows height from `startHeight` to `targetHeight`, starting
    // at `now`, on `link`'s frames.
    void startSettle(std::shared_ptr<PanelDisplayLink> link, double startHeight,
                     double targetHeight, double now);
    SettleStep settleFrame(double now);
    void cancelSettle();

    // Shows one guide per surface on its screen (none off screen), making
    // guides as needed.
    void showGuides(PanelSurfaceFactory& factory,
                    const std::vector<std::shared_ptr<PanelSurface>>& surfaces, bool centered);

  private:
    struct RowsHeightSettle {
        std::shared_ptr<PanelDisplayLink> link;
        double startHeight = 0;
        double targetHeight = 0;
        double startTime = 0;
    };

    std::optional<OverlayDrag::Session> session_;
    bool dragging_ = false;
    std::optional<OverlayGeometry> liveGeometry_;
    std::optional<double> liveRowsHeight_;
    std::optional<RowsHeightSettle> settle_;
    std::vector<std::shared_ptr<OverlayMoveGuideWindow>> guides_;
};

}  // namespace vorsett
