#include "platform/qt/QtImageDataDecoder.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include "platform/ImageFormats.h"
#include "platform/qt/QtConversions.h"

namespace vorsett {

std::shared_ptr<const Image> QtImageDataDecoder::decode(std::string_view bytes) {
    if (bytes.empty() || pngClaimsMoreThanItHolds(bytes)) {
        return nullptr;
    }
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The header's size decides before anything is decoded.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || size.width() > largestSide ||
        size.height() > largestSide) {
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
