#pragma once

#include <QFont>
#include <QPainterPath>
#include <Qt>
#include <string>

#include "overlay/views/OverlayPath.h"
#include "platform/Color.h"
#include "platform/Geometry.h"
#include "platform/Image.h"

class QPainter;

namespace vorsett {

// Small drawing steps the list's painter shares between its files.

// The path as Qt's; `closing` closes its last subpath (for filling a shape
// that was built open).
QPainterPath toQtPath(const OverlayPath& path, bool closing = false);
QPainterPath roundedRectPath(const Rect& rect, double radius);

// The height of one line of `font`: ascender to descender, to a whole point.
double lineHeight(const QFont& font);
// A one-line box of `font` centred vertically on `box`.
Rect lineBox(const Rect& box, const QFont& font);

// Draws one line of text at the top of `box`, its tail cut with an ellipsis
// when it does not fit. The text is data: drawn as it stands.
void drawTextLine(QPainter& painter, const std::string& text, const QFont& font, const Color& color,
                  const Rect& box, Qt::Alignment alignment);

// Draws `image` scaled to fit `square`, centred, at `opacity`.
void drawImageFitted(QPainter& painter, const Image& image, const Rect& square, double opacity = 1);

}  // namespace vorsett
