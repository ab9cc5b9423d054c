#pragma once

#include <QRectF>

#include "platform/Color.h"

class QPainter;
class QWidget;

namespace vorsett {

// The colour of `control`'s focus ring: the highlight colour of its palette,
// deepened (or on a dark window lightened) until it stands out plainly from
// the window.
Color mistFocusRingColor(const QWidget& control);

// Draws the keyboard focus ring of a mist control as the platform's style
// marks focus: a rounded outline, two pixels wide, in `mistFocusRingColor`, centred on
// `centreLine`.
void drawMistFocusRing(QPainter& painter, const QWidget& control, const QRectF& centreLine,
                       double radius);

}  // namespace vorsett
