#pragma once

#include <QImage>
#include <QPainter>
#include <QSize>
#include <cstddef>

#include "platform/Color.h"
#include "platform/Geometry.h"

namespace vorsett {

// The soft shadow a rounded rectangle casts: the shape's coverage blurred
// with a Gaussian whose standard deviation is half the blur radius, the way
// a blur radius is meant for shadows on screen. The shadow is at half its
// colour's alpha on the shape's edge and fades to nothing one blur radius
// outside it.
//
// Blurring is the costly part, so the blurred corner of a shape is kept and a
// shadow of any larger size is assembled from it; finished shadow images are
// kept per size and colour. Both caches take a lock, so any thread may paint.
class SoftShadow {
  public:
    // How many finished shadow images are kept before the cache starts over.
    static constexpr std::size_t capacity = 32;

    // The shadow of a rectangle of `pixelSize` with corners of
    // `cornerRadius` and a blur of `blurRadius`, all in pixels, in `color`.
    // The image reaches `reach(blurRadius)` pixels beyond the rectangle on
    // every side. A null image when there is nothing to draw.
    static QImage image(QSize pixelSize, double cornerRadius, double blurRadius,
                        const Color& color);

    // How far a blur of `blurRadius` pixels reaches beyond the shape.
    static int reach(double blurRadius);

    // Drops every kept image.
    static void purge();
    // How many finished shadow images are kept.
    static std::size_t entryCount();
};

// Paints the shadow of the rounded rectangle `rect` (in the painter's
// coordinates) moved by `offset`, blurred by `radius` points, in `color`.
void paintSoftShadow(QPainter& painter, const Rect& rect, double cornerRadius, const Color& color,
                     double radius, Size offset);

}  // namespace vorsett
