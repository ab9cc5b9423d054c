#include "platform/Screens.h"

namespace vorsett {

// The top edge of the primary screen in top-down coordinates is its y; its
// bottom edge, the y-up origin, is y + height.

Rect yUpFromTopDown(const Rect& topDown, const Rect& primaryTopDown) {
    return Rect{topDown.minX() - primaryTopDown.minX(), primaryTopDown.maxY() - topDown.maxY(),
                topDown.width(), topDown.height()};
}

Rect topDownFromYUp(const Rect& yUp, const Rect& primaryTopDown) {
    return Rect{yUp.minX() + primaryTopDown.minX(), primaryTopDown.maxY() - yUp.maxY(), yUp.width(),
                yUp.height()};
}

Point yUpFromTopDown(const Point& topDown, const Rect& primaryTopDown) {
    return Point{topDown.x - primaryTopDown.minX(), primaryTopDown.maxY() - topDown.y};
}

Point topDownFromYUp(const Point& yUp, const Rect& primaryTopDown) {
    return Point{yUp.x + primaryTopDown.minX(), primaryTopDown.maxY() - yUp.y};
}

}  // namespace vorsett
