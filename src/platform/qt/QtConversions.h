#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <memory>

#include "platform/Color.h"
#include "platform/Font.h"
#include "platform/Geometry.h"
#include "platform/Image.h"

namespace vorsett {

// Conversions between the program's value types and Qt's. Rectangles keep
// their coordinates as they are: which way y grows is the caller's business.

inline QPointF toQt(const Point& p) {
    return QPointF(p.x, p.y);
}
inline QSizeF toQt(const Size& s) {
    return QSizeF(s.width, s.height);
}
inline QRectF toQt(const Rect& r) {
    return QRectF(r.minX(), r.minY(), r.width(), r.height());
}
inline Point fromQt(const QPointF& p) {
    return Point{p.x(), p.y()};
}
inline Size fromQt(const QSizeF& s) {
    return Size{s.width(), s.height()};
}
inline Rect fromQt(const QRectF& r) {
    return Rect{r.x(), r.y(), r.width(), r.height()};
}

// A rectangle between the desktop's y-up coordinates and Qt's y-down ones
// (both with the origin at a corner of the primary screen, whose height is
// `primaryHeight`). The conversion is its own inverse.
inline Rect flippedVertically(const Rect& r, double primaryHeight) {
    return Rect{r.minX(), primaryHeight - r.maxY(), r.width(), r.height()};
}

// An sRGB QColor. Qt keeps 16 bits per channel, so a colour survives the
// round trip to within 1/65535 per component, and 8-bit colours exactly.
QColor toQColor(const Color& color);
// The colour in sRGB components; colours of other specs are converted.
Color fromQColor(const QColor& color);

// The family every text is drawn and measured in. Pinning it keeps text widths
// the same on every machine, whatever the desktop's font settings.
inline constexpr const char* pinnedFontFamily = "DejaVu Sans";

// The pinned family at the size and weight of `font`, unhinted. Sizes are in
// points of the desktop, which are logical pixels.
QFont toQFont(const Font& font);

// A premultiplied ARGB32 copy of an image (RGB32 for one kept without its
// alpha channel), tagged sRGB, with the image's scale as its device pixel
// ratio.
QImage toQImage(const Image& image);
// An image from any QImage, converted to premultiplied ARGB32; its device
// pixel ratio becomes the image's scale.
std::shared_ptr<const Image> imageFromQImage(const QImage& image);

}  // namespace vorsett
