#include "platform/qt/QtImageScaler.h"

#include <algorithm>

#include <QImage>

#include "platform/qt/QtConversions.h"

namespace vorsett {

std::shared_ptr<const Image> QtImageScaler::scaled(const Image& image, int pixelWidth,
                                                   int pixelHeight, double scale) {
    if (image.pixelWidth() <= 0 || image.pixelHeight() <= 0) {
        return nullptr;
    }
    QImage source = toQImage(image);
    QImage result = source.scaled(std::max(pixelWidth, 1), std::max(pixelHeight, 1),
                                  Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (result.isNull()) {
        return nullptr;
    }
    result.setDevicePixelRatio(scale > 0 ? scale : 1.0);
    return imageFromQImage(result);
}

}  // namespace vorsett
