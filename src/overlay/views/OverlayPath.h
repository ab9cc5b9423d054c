#pragma once

#include <vector>

#include "platform/Geometry.h"

namespace vorsett {

// A drawing path as plain data: moves, lines, cubic curves and closes, in the
// order they were added. The drawing host turns it into its own path type.
class OverlayPath {
  public:
    struct Element {
        enum class Kind { move, line, curve, close };
        Kind kind = Kind::move;
        // The end point (move, line, curve).
        Point point;
        // The two control points of a curve.
        Point control1;
        Point control2;

        friend bool operator==(const Element&, const Element&) = default;
    };

    static OverlayPath rectangle(const Rect& rect);
    // A rectangle whose corners are quarter circles of `radius` (limited to
    // half the shorter side), drawn as cubic curves.
    static OverlayPath roundedRectangle(const Rect& rect, double radius);

    void moveTo(Point point);
    void lineTo(Point point);
    void curveTo(Point point, Point control1, Point control2);
    void close();

    const std::vector<Element>& elements() const { return elements_; }
    bool isEmpty() const { return elements_.empty(); }
    bool isClosed() const {
        return !elements_.empty() && elements_.back().kind == Element::Kind::close;
    }
    // The smallest rectangle holding every end and control point.
    Rect controlPointBounds() const;

    friend bool operator==(const OverlayPath&, const OverlayPath&) = default;

  private:
    std::vector<Element> elements_;
};

// The constant that turns a quarter circle into a cubic curve.
inline constexpr double quarterCircleControl = 0.5522847498;

}  // namespace vorsett
