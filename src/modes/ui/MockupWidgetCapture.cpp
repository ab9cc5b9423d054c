#include "modes/ui/MockupWidgetCapture.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace vorsett {

namespace {

// The status of a capture that began but could not produce the file, as a
// tool reports a failure through its exit status.
constexpr int captureFailedStatus = 1;

}  // namespace

MockupCaptureResult captureWidgetToPng(QWidget* widget, const std::filesystem::path& file) {
    if (widget == nullptr) {
        return MockupCaptureResult{
            std::string("there is no overlay window to capture"), 0, false, {}};
    }
    QImage image = widget->grab().toImage();
    if (image.isNull()) {
        return MockupCaptureResult{std::nullopt, captureFailedStatus, false,
                                   "the overlay window drew no image"};
    }
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
        return MockupCaptureResult{std::nullopt, captureFailedStatus, false,
                                   "the image could not be encoded as PNG"};
    }
    // A failed write leaves the target as it was.
    MockupImageDestination destination = MockupImageDestination::file;
    if (std::optional<std::string> cause = writeMockupImageFile(
            file, std::string_view(png.constData(), png.size()), &destination)) {
        return MockupCaptureResult{std::nullopt, captureFailedStatus, false, *cause};
    }
    return MockupCaptureResult{std::nullopt, 0, true, {}, destination};
}

}  // namespace vorsett
