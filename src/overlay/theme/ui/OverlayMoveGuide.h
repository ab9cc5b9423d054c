#pragma once

#include <QWidget>
#include <vector>

#include "overlay/theme/OverlayMoveGuidePath.h"
#include "platform/Geometry.h"

class QScreen;

namespace vorsett {

// A transparent window over one screen that draws the screen's centre lines
// as a dashed cross while the overlay panel is moved, broken around the
// panel. It never takes focus or pointer events. Hide it with `hide()`.
class OverlayMoveGuide : public QWidget {
  public:
    // `level` is the window level of the guided panel; the guide sits one below.
    explicit OverlayMoveGuide(int level);

    int level() const { return level_; }

    // Covers `screen` and draws the lines around `panelFrame` (global screen
    // coordinates, y upward), brighter when the panel is centred.
    void show(QScreen* screen, const Rect& panelFrame, bool isCentered);

    const std::vector<OverlayMoveGuidePath::Segment>& segments() const { return segments_; }
    double lineOpacity() const { return lineOpacity_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int level_;
    std::vector<OverlayMoveGuidePath::Segment> segments_;
    double lineOpacity_ = OverlayMoveGuidePath::opacity(false);
};

}  // namespace vorsett
