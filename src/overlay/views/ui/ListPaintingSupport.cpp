#include "overlay/views/ui/ListPaintingSupport.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "overlay/views/ListRowDrawing.h"
#include "platform/qt/QtConversions.h"

namespace vorsett {

QPainterPath toQtPath(const OverlayPath& path, bool closing) {
    QPainterPath result;
    for (const auto& element : path.elements()) {
        switch (element.kind) {
            case OverlayPath::Element::Kind::move:
                result.moveTo(toQt(element.point));
                break;
            case OverlayPath::Element::Kind::line:
                result.lineTo(toQt(element.point));
                break;
            case OverlayPath::Element::Kind::curve:
                result.cubicTo(toQt(element.control1), toQt(element.control2), toQt(element.point));
                break;
            case OverlayPath::Element::Kind::close:
                result.closeSubpath();
                break;
        }
    }
    if (closing) {
        result.closeSubpath();
    }
    return result;
}

QPainterPath roundedRectPath(const Rect& rect, double radius) {
    return toQtPath(OverlayPath::roundedRectangle(rect, radius));
}

double lineHeight(const QFont& font) {
    const QFontMetricsF metrics(font);
    return std::ceil(metrics.ascent() + metrics.descent());
}

Rect lineBox(const Rect& box, const QFont& font) {
    const double h = lineHeight(font);
    return Rect{box.minX(), box.midY() - h / 2, box.width(), h + 2};
}

void drawTextLine(QPainter& painter, const std::string& text, const QFont& font, const Color& color,
                  const Rect& box, Qt::Alignment alignment) {
    if (text.empty() || box.width() <= 0) {
        return;
    }
    const QString elided =
        QFontMetricsF(font).elidedText(QString::fromStdString(text), Qt::ElideRight, box.width());
    if (elided.isEmpty()) {
        return;
    }
    painter.setFont(font);
    painter.setPen(toQColor(color));
    painter.drawText(toQt(box), static_cast<int>(alignment | Qt::AlignTop) | Qt::TextSingleLine,
                     elided);
}

void drawImageFitted(QPainter& painter, const Image& image, const Rect& square, double opacity) {
    const QImage bitmap = toQImage(image);
    if (bitmap.isNull()) {
        return;
    }
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(toQt(fittedImageRect(image.size(), square)), bitmap);
    painter.restore();
}

}  // namespace vorsett
