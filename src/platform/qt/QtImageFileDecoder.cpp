#include "platform/qt/QtImageFileDecoder.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "platform/BoundedFile.h"
#include "platform/ImageFormats.h"
#include "platform/qt/QtConversions.h"

namespace vorsett {

namespace {

std::optional<QByteArray> contents(const std::filesystem::path& file) {
    std::optional<std::string> text = readBoundedFile(file, QtImageFileDecoder::largestFile);
    if (!text) {
        return std::nullopt;
    }
    return QByteArray(text->data(), static_cast<qsizetype>(text->size()));
}

// `size` scaled so that its larger side is `pixels`, keeping its shape.
QSize fitted(const QSizeF& size, int pixels) {
    const double larger = std::max(size.width(), size.height());
    const double factor = pixels / larger;
    return QSize(std::max(1, static_cast<int>(std::lround(size.width() * factor))),
                 std::max(1, static_cast<int>(std::lround(size.height() * factor))));
}

std::shared_ptr<const Image> rendered(const QByteArray& bytes, int pixels) {
    QSvgRenderer renderer(bytes);
    if (!renderer.isValid()) {
        return nullptr;
    }
    QSizeF natural = renderer.defaultSize();
    if (natural.isEmpty()) {
        natural = QSizeF(pixels, pixels);
    }
    QImage image(fitted(natural, pixels), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        return nullptr;
    }
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(image.size())));
    painter.end();
    return imageFromQImage(image);
}

std::shared_ptr<const Image> decoded(QByteArray bytes, const char* format, int pixels) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // The reader the suffix names and no other: left to itself, Qt hands the bytes to any
    // reader that claims them, whatever format it was asked for.
    reader.setAutoDetectImageFormat(false);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || size.width() > QtImageFileDecoder::largestSide ||
        size.height() > QtImageFileDecoder::largestSide) {
        return nullptr;
    }
    const bool scalesDown = std::max(size.width(), size.height()) > pixels;
    QImage image = reader.read();
    if (image.isNull() || image.size() != size) {
        return nullptr;
    }
    if (scalesDown) {
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                    .scaled(fitted(QSizeF(size), pixels), Qt::IgnoreAspectRatio,
                            Qt::SmoothTransformation);
    }
    image.setDevicePixelRatio(1);
    return imageFromQImage(image);
}

std::string lowercaseSuffix(const std::filesystem::path& file) {
    std::string suffix = file.extension().string();
    std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return suffix;
}

}  // namespace

std::shared_ptr<const Image> QtImageFileDecoder::decode(const std::filesystem::path& file,
                                                        int pixels) {
    if (pixels < 1 || pixels > largestSide) {
        return nullptr;
    }
    const std::string suffix = lowercaseSuffix(file);
    const char* format = suffix == ".png" ? "png" : suffix == ".xpm" ? "xpm" : nullptr;
    if (format == nullptr && suffix != ".svg") {
        return nullptr;
    }
    std::optional<QByteArray> bytes = contents(file);
    if (!bytes || pngClaimsMoreThanItHolds(std::string_view(
                      bytes->constData(), static_cast<std::size_t>(bytes->size())))) {
        return nullptr;
    }
    return format ? decoded(std::move(*bytes), format, pixels) : rendered(*bytes, pixels);
}

}  // namespace vorsett
