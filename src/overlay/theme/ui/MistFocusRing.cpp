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
    Color ring = fromQColor(palette.color(QPalette::Active, QPalette::Highlight));
    const Color window = fromQColor(palette.color(QPalette::Active, QPalette::Window));
    // A highlight of middling lightness is only just told from a light
    // window (and from the pale fills of the controls on it): the ring is
    // deepened towards black, or on a dark window lightened towards white,
    // until it stands out with room to spare.
    const Color towards = relativeLuminance(window) > 0.4 ? Color::black() : Color::white();
    for (int step = 0; step < 10 && contrastRatio(ring, window) < requiredContrast; ++step) {
        ring = mixed(ring, towards, 0.1);
    }
    return ring;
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
