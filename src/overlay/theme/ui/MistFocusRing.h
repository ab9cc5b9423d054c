#pragma once

#include <QRectF>

class QPainter;
class QWidget;

namespace vorsett {

// Draws the keyboard focus ring of a mist control as the platform's style
// marks focus: a rounded outline, two pixels wide, in the highlight colour of
// `control`'s palette, centred on `centreLine`.
void drawMistFocusRing(QPainter& painter, const QWidget& control, const QRectF& centreLine,
                       double radius);

}  // namespace vorsett
