#include "platform/qt/QtConversions.h"

#include <QColorSpace>
#include <QGuiApplication>
#include <QScreen>
#include <cstring>
#include <vector>

namespace vorsett {

QColor toQColor(const Color& color) {
    return QColor::fromRgbF(static_cast<float>(color.red), static_cast<float>(color.green),
                            static_cast<float>(color.blue), static_cast<float>(color.alpha));
}

Color fromQColor(const QColor& color) {
    QColor rgb = color.spec() == QColor::Rgb ? color : color.toRgb();
    // The 16-bit channels give the exact fractions n / 65535.
    return Color{rgb.rgba64().red() / 65535.0, rgb.rgba64().green() / 65535.0,
                 rgb.rgba64().blue() / 65535.0, rgb.rgba64().alpha() / 65535.0};
}

QFont toQFont(const Font& font) {
    // Text is drawn in the same pinned family, without hinting, that measures it, so a width
    // computed for layout is the width that ends up on screen on every machine.
    QFont result = QGuiApplication::font();
    result.setFamilies({QString::fromLatin1(pinnedFontFamily)});
    result.setHintingPreference(QFont::PreferNoHinting);
    result.setStyleStrategy(QFont::PreferOutline);
    QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen != nullptr ? screen->logicalDotsPerInchY() : 96;
    result.setPointSizeF(font.pointSize * 72.0 / dpi);
    // The system scale of weights mapped onto Qt's 100 ... 900.
    const double w = font.weight;
    QFont::Weight weight = w <= -0.7   ? QFont::Thin
                           : w <= -0.5 ? QFont::ExtraLight
                           : w <= -0.2 ? QFont::Light
                           : w < 0.15  ? QFont::Normal
                           : w < 0.27  ? QFont::Medium
                           : w < 0.35  ? QFont::DemiBold
                           : w < 0.5   ? QFont::Bold
                           : w < 0.6   ? QFont::ExtraBold
                                       : QFont::Black;
    result.setWeight(weight);
    return result;
}

QImage toQImage(const Image& image) {
    if (image.isPackedRgb()) {
        // Drawn as 32-bit words, the form the toolkit paints fastest; only
        // the kept image goes without the alpha byte.
        QImage result(image.pixelWidth(), image.pixelHeight(), QImage::Format_RGB32);
        if (result.isNull()) {
            return QImage();
        }
        for (int y = 0; y < image.pixelHeight(); ++y) {
            image.unpackRow(y, reinterpret_cast<std::uint32_t*>(result.scanLine(y)));
        }
        result.setColorSpace(QColorSpace::SRgb);
        result.setDevicePixelRatio(image.scale());
        return result;
    }
    QImage result(image.pixelWidth(), image.pixelHeight(), QImage::Format_ARGB32_Premultiplied);
    if (result.isNull()) {
        return QImage();
    }
    const std::vector<std::uint32_t>& pixels = image.pixels();
    for (int y = 0; y < image.pixelHeight(); ++y) {
        std::memcpy(result.scanLine(y),
                    pixels.data() + static_cast<std::size_t>(y) * image.pixelWidth(),
                    static_cast<std::size_t>(image.pixelWidth()) * sizeof(std::uint32_t));
    }
    result.setColorSpace(QColorSpace::SRgb);
    result.setDevicePixelRatio(image.scale());
    return result;
}

std::shared_ptr<const Image> imageFromQImage(const QImage& image) {
    QImage converted = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int width = converted.width();
    const int height = converted.height();
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        std::memcpy(pixels.data() + static_cast<std::size_t>(y) * width, converted.constScanLine(y),
                    static_cast<std::size_t>(width) * sizeof(std::uint32_t));
    }
    return std::make_shared<const Image>(width, height, std::move(pixels),
                                         image.devicePixelRatio());
}

}  // namespace vorsett
