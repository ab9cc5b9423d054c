#pragma once

#include <vector>

#include "overlay/theme/OverlayThemeTokens.h"
#include "platform/Color.h"
#include "platform/Geometry.h"

namespace vorsett {

// The small drawn picture of the switcher overlay in the welcome window, as a
// list of filled shapes in flipped coordinates (origin top left), so that it
// can be checked without drawing.
struct MistOverlayMiniature {
    static constexpr Size size{252, 156};

    struct Fill {
        enum class Shape { roundedRect, ellipse };

        Rect rect;
        double radius = 0;
        Color color;
        Shape shape = Shape::roundedRect;
        // Also clipped to the preview window's rounded rectangle.
        bool clippedToWindow = false;

        friend bool operator==(const Fill&, const Fill&) = default;
    };

    // The shadow under the panel; its offset is y upward.
    Color shadowColor;
    double shadowOpacity = 0;
    double shadowRadius = 14;
    Size shadowOffset{0, -10};

    // The panel's outline; every fill is clipped to it.
    Rect panel;
    double panelRadius = 16;
    Rect window{133, 56, 110, 91};
    double windowRadius = 5;
    std::vector<Fill> fills;
    Color outlineColor;

    static MistOverlayMiniature drawing(const OverlayThemeTokens& tokens, Size viewSize = size);
};

}  // namespace vorsett
