#include "overlay/theme/ui/MistFocusRing.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include "overlay/theme/ColorArithmetic.h"
#include "platform/qt/QtConversions.h"

namespace vorsett {

namespace {

// What the ring needs against the window: the 3:1 of a control's outline,
// with room for the antialiased pixels along its curves.
constexpr double requiredContrast = 4.0;

}  // namespace

Color mistFocusRingColor(const QWidget& control) {
    const QPalette& palette = control.palette();
    // A highlight of middling lightness is only just told from a light
    // window (and from the pale fills of the controls on it): the ring is
    // deepened, or on a dark window lightened, until it stands out with room
    // to spare.
    return readableAgainst(fromQColor(palette.color(QPalette::Active, QPalette::Highlight)),
                           {fromQColor(palette.color(QPalette::Active, QPalette::Window))},
                           requiredContrast);
}

void drawMistFocusRing(QPainter& painter, const QWidget& control, const QRectF& centreLine,
                       double radius) {
    painter.save();
    // Opaque whatever the control's own opacity: the ring must be found at a
    // glance.
    painter.setOpacity(1);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath ring;
    ring.addRoundedRect(centreLine, radius, radius);
    painter.strokePath(ring, QPen(toQColor(mistFocusRingColor(control)), 2));
    painter.restore();
}

}  // namespace vorsett
