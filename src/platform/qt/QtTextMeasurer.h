#pragma once

#include <QFont>

#include "platform/TextMeasurer.h"
#include "platform/qt/QtConversions.h"

namespace vorsett {

// Measures text with Qt's font metrics in one pinned family, so widths do not
// depend on the desktop's font settings: the same text measures the same on
// every machine that has the family installed. Hinting is off for the same
// reason (hinted advances depend on the rasteriser's settings). GUI thread
// only, with the Qt application object alive.
class QtTextMeasurer : public TextMeasurer {
  public:
    static constexpr const char* pinnedFamily = pinnedFontFamily;

    // The Qt font used to measure text set in `font`.
    static QFont qFont(const Font& font);

    double measuredTextWidth(const std::string& text, const Font& font) const override;
};

}  // namespace vorsett
