#include "platform/qt/SvgSymbolImageSource.h"

#include "platform/Strings.h"

#include <QFile>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <cmath>

#include "platform/qt/QtConversions.h"

namespace vorsett {

namespace {

// Stroke widths grow with the weight: regular draws as drawn, bold 40 %
// thicker, light 40 % thinner.
QByteArray weighted(QByteArray svg, double weight) {
    const double factor = std::max(1.0 + weight, 0.2);
    if (factor == 1.0) {
        return svg;
    }
    static const QRegularExpression strokeWidth(R"(stroke-width="([0-9.]+)\")");
    QString text = QString::fromUtf8(svg);
    QString result;
    qsizetype last = 0;
    auto matches = strokeWidth.globalMatch(text);
    while (matches.hasNext()) {
        QRegularExpressionMatch match = matches.next();
        result += text.mid(last, match.capturedStart() - last);
        double width = match.captured(1).toDouble() * factor;
        result += QStringLiteral("stroke-width=\"%1\"").arg(width, 0, 'g', 6);
        last = match.capturedEnd();
    }
    result += text.mid(last);
    return result.toUtf8();
}

}  // namespace

SvgSymbolImageSource::SvgSymbolImageSource(std::string directory, double scale)
    : directory_(std::move(directory)), scale_(scale > 0 ? scale : 1) {}

std::string SvgSymbolImageSource::defaultDirectory() {
    return (resourcesDirectory() / "symbols").string();
}

bool SvgSymbolImageSource::isValidSymbolName(const std::string& name) {
    if (name.empty() || name.front() == '.' || name.back() == '.') {
        return false;
    }
    char previous = 0;
    for (char c : name) {
        bool allowed = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.';
        if (!allowed || (c == '.' && previous == '.')) {
            return false;
        }
        previous = c;
    }
    return true;
}

std::shared_ptr<const Image> SvgSymbolImageSource::symbolImage(const std::string& name,
                                                               const Color& color,
                                                               std::optional<double> pointSize,
                                                               double weight) {
    if (!isValidSymbolName(name)) {
        return nullptr;
    }
    QFile file(QString::fromStdString(directory_ + "/" + name + ".svg"));
    if (!file.open(QIODevice::ReadOnly)) {
        return nullptr;
    }
    QByteArray svg = file.readAll();
    // Without a point size the weight is not applied.
    if (pointSize) {
        svg = weighted(std::move(svg), weight);
    }
    QSvgRenderer renderer(svg);
    const double side = pointSize.value_or(defaultPointSize);
    if (!renderer.isValid() || !(side > 0) || !std::isfinite(side)) {
        return nullptr;
    }
    // Pixel sizes are points x scale, halves away from zero.
    const int pixels = static_cast<int>(std::round(side * scale_));
    if (pixels <= 0) {
        return nullptr;
    }
    QImage canvas(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, pixels, pixels));
        // Keep the drawing's coverage and fill it with the colour.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(canvas.rect(), toQColor(color));
    }
    canvas.setDevicePixelRatio(scale_);
    return imageFromQImage(canvas);
}

}  // namespace vorsett
