#include "modes/ui/MockupWidgetCapture.h"

#include <QImage>
#include <QPixmap>
#include <QSaveFile>
#include <QString>
#include <QWidget>

namespace vorsett {

namespace {

// The status of a capture that began but could not produce the file, as a
// tool reports a failure through its exit status.
constexpr int captureFailedStatus = 1;

}  // namespace

MockupCaptureResult captureWidgetToPng(QWidget* widget, const std::filesystem::path& file) {
    if (widget == nullptr) {
        return MockupCaptureResult{std::string("there is no overlay window to capture"), 0, false};
    }
    QImage image = widget->grab().toImage();
    if (image.isNull()) {
        return MockupCaptureResult{std::nullopt, captureFailedStatus, false};
    }
    QSaveFile output(QString::fromStdString(file.string()));
    if (!output.open(QIODevice::WriteOnly) || !image.save(&output, "PNG") || !output.commit()) {
        // An uncommitted save file removes its temporary file; the target is
        // left as it was.
        return MockupCaptureResult{std::nullopt, captureFailedStatus, false};
    }
    return MockupCaptureResult{std::nullopt, 0, true};
}

}  // namespace vorsett
