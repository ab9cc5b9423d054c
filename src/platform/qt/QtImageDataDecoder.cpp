#include "platform/qt/QtImageDataDecoder.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <optional>

#include "platform/ImageFormats.h"
#include "platform/qt/QtConversions.h"

namespace vorsett {

namespace {

const char* readerFormat(BitmapKind kind) {
    switch (kind) {
        case BitmapKind::png:
            return "png";
        case BitmapKind::jpeg:
            return "jpeg";
        case BitmapKind::gif:
            return "gif";
        case BitmapKind::unknown:
            break;
    }
    return nullptr;
}

bool fits(int width, int height, std::size_t fileSize) {
    if (width < 1 || height < 1 || width > ImageDataDecoder::largestSide ||
        height > ImageDataDecoder::largestSide) {
        return false;
    }
    const std::size_t kilobytes = (fileSize + 1023) / 1024;
    const std::size_t bitmapBytes = static_cast<std::size_t>(width) * height * 4;
    return bitmapBytes <= kilobytes * ImageDataDecoder::bitmapBytesPerKilobyte;
}

}  // namespace

std::shared_ptr<const Image> QtImageDataDecoder::decode(std::string_view bytes) {
    const char* format = readerFormat(bitmapKind(bytes));
    if (format == nullptr || pngClaimsMoreThanItHolds(bytes)) {
        return nullptr;
    }
    // Where the logical screen is far larger than the first frame, Qt's GIF reader reports the
    // frame's size, yet draws into the whole screen, which it allocates and clears first: a
    // frame one pixel high on a screen 50,000 pixels high costs a hundred megabytes before the
    // reader finds there is nothing to draw.
    if (std::optional<PixelSize> screen = gifScreen(bytes);
        screen && !fits(std::max(screen->width, 1), std::max(screen->height, 1), bytes.size())) {
        return nullptr;
    }
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // Only the reader of the kind the first bytes name: left to itself, Qt hands the bytes to
    // any reader that claims them, whatever format it was asked for.
    reader.setAutoDetectImageFormat(false);
    // The header's size decides before anything is decoded.
    const QSize size = reader.size();
    if (!size.isValid() || !fits(size.width(), size.height(), bytes.size())) {
        return nullptr;
    }
    QImage image = reader.read();
    if (image.isNull() || image.size() != size) {
        return nullptr;
    }
    image.setDevicePixelRatio(1);
    return imageFromQImage(image);
}

}  // namespace vorsett
