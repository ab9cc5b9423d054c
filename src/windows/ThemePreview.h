#pragma once

#include <optional>
#include <vector>

#include "overlay/theme/OverlayThemeTokens.h"
#include "platform/Color.h"
#include "platform/Geometry.h"
#include "platform/SystemAppearance.h"

namespace vorsett {

// One shape of a theme button's miniature overlay, in a 164 by 104 point
// space whose y grows downwards: a filled rounded rectangle, or its outline
// when `lineWidth` is set.
struct ThemePreviewShape {
    Rect rect;
    double radius = 0;
    Color color;
    std::optional<double> lineWidth;

    friend bool operator==(const ThemePreviewShape&, const ThemePreviewShape&) = default;
};

inline constexpr Size themePreviewSize{164, 104};

// The miniature of the overlay drawn in `tokens` (the theme's own, for the
// chosen appearance) with the system colours of that appearance: the card,
// its frame (thick in the accent colour when `selected`), the panel with its
// header, selection and rows for the density, and with previews the preview
// area and a window thumbnail. In drawing order.
std::vector<ThemePreviewShape> themePreviewShapes(const OverlayThemeTokens& tokens,
                                                  const SystemColors& system, bool selected,
                                                  bool showsPreview, bool comfortable);

}  // namespace vorsett
