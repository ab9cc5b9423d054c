#pragma once

#include <cmath>
#include <optional>

#include "platform/Geometry.h"

namespace vorsett {

// Whether the pointer has moved far enough since the overlay was presented
// for hover to count, so that a pointer resting where the overlay opens does
// not steal the selection.
struct OverlayPointerActivation {
    // The distance the pointer must travel from `origin`.
    static constexpr double threshold = 4;

    // The pointer's screen position when the overlay was last presented or reset.
    std::optional<Point> origin;
    bool isActive = false;

    // At each presentation or reset.
    void reset(Point pointer) {
        origin = pointer;
        isActive = false;
    }

    // On pointer movement: whether hover counts now. Once the pointer has
    // travelled far enough it stays active until the next reset.
    bool pointerMoved(Point pointer) {
        if (!isActive && origin &&
            std::hypot(pointer.x - origin->x, pointer.y - origin->y) < threshold) {
            return false;
        }
        isActive = true;
        return true;
    }

    friend bool operator==(const OverlayPointerActivation&,
                           const OverlayPointerActivation&) = default;
};

}  // namespace vorsett
