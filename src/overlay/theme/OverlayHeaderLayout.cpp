#include "overlay/theme/OverlayHeaderLayout.h"

#include <algorithm>

namespace vorsett {

double OverlayHeaderLayout::remainingWidth(const std::vector<double>& widths, double available,
                                           double spacing) {
    if (widths.empty()) {
        return std::max(available, 0.0);
    }
    double sum = 0;
    for (double width : widths) {
        sum += width;
    }
    return std::max(available - sum - static_cast<double>(widths.size()) * spacing, 0.0);
}

double OverlayHeaderLayout::requiredWidth(const std::vector<double>& widths,
                                          std::int64_t extraCount, double spacing, double extra) {
    double required = 0;
    for (double width : widths) {
        required += width;
    }
    if (!widths.empty()) {
        required += spacing * static_cast<double>(widths.size() - 1);
    }
    if (extraCount >= 1) {
        required += spacing + extra;
    }
    return required;
}

const Font& OverlayHeaderLayout::subtitleFont() {
    static const Font font = Font::system(12.5, FontWeight::regular);
    return font;
}

const Font& OverlayHeaderLayout::chipFont() {
    static const Font font = Font::system(11.5, FontWeight::regular);
    return font;
}

}  // namespace vorsett
