#pragma once

#include <filesystem>

#include "modes/MarketingMockup.h"

class QWidget;

namespace vorsett {

// Draws `widget` (with its children) into an image and writes it to `file` as
// a PNG. The image goes to a temporary file beside the target that replaces it
// only once complete, so the result says whether this capture wrote the file:
// one left there by an earlier run never counts. A failed write carries the
// system's reason. The path is only a file name.
MockupCaptureResult captureWidgetToPng(QWidget* widget, const std::filesystem::path& file);

}  // namespace vorsett
