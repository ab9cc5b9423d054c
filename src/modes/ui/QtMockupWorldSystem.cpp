#include "modes/ui/QtMockupWorldSystem.h"

#include <QFile>
#include <QImage>
#include <QImageReader>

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
    // Opened as a plain file, so no name is ever taken for one of Qt's
    // resource paths; the decoder is chosen by the file's content.
    QFile device(QString::fromStdString(file.string()));
    if (!device.open(QIODevice::ReadOnly)) {
        return nullptr;
    }
    QImageReader reader(&device);
    QImage image = reader.read();
    if (image.isNull()) {
        return nullptr;
    }
    return imageFromQImage(image);
}

}  // namespace vorsett
