#include "modes/ui/QtMockupWorldSystem.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include "platform/BoundedFile.h"
#include "platform/qt/QtConversions.h"

namespace vorsett {

QtMockupWorldSystem::QtMockupWorldSystem(std::vector<std::string> applicationRoots)
    : lookup_(std::move(applicationRoots)) {}

std::optional<MockupWorldSystem::InstalledApplicationInfo>
QtMockupWorldSystem::installedApplication(const std::string& bundleIdentifier) {
    return lookup_.find(bundleIdentifier);
}

std::shared_ptr<const Image> QtMockupWorldSystem::iconForApplication(const std::string&) {
    return nullptr;
}

std::shared_ptr<const Image> QtMockupWorldSystem::genericApplicationIcon() {
    return drawGenericApplicationIcon();
}

std::shared_ptr<const Image> QtMockupWorldSystem::loadImage(const std::filesystem::path& file) {
    // Only a regular file of an image's size is read: a pipe would wait
    // forever and a device never end. The name is never taken for one of
    // Qt's resource paths; the decoder is chosen by the file's content.
    std::optional<std::string> bytes = readBoundedFile(file, largestImageFile);
    if (!bytes) {
        return nullptr;
    }
    QByteArray data(bytes->data(), static_cast<qsizetype>(bytes->size()));
    QBuffer device(&data);
    device.open(QIODevice::ReadOnly);
    QImageReader reader(&device);
    QImage image = reader.read();
    if (image.isNull()) {
        return nullptr;
    }
    return imageFromQImage(image);
}

}  // namespace vorsett
