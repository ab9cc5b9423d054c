#pragma once

#include <algorithm>
#include <cmath>

namespace vorsett {

// Plain double-precision geometry values, in points. Screen rectangles use the
// desktop's global coordinates; which way y grows is decided by the code that
// produces them (the window list is y-down from the top of the primary screen,
// the overlay's screen facts are y-up), never by these types.
struct Point {
    double x = 0;
    double y = 0;

    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0;
    double height = 0;

    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(Point o, Size s) : origin(o), size(s) {}
    constexpr Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}

    double minX() const { return std::min(origin.x, origin.x + size.width); }
    double maxX() const { return std::max(origin.x, origin.x + size.width); }
    double minY() const { return std::min(origin.y, origin.y + size.height); }
    double maxY() const { return std::max(origin.y, origin.y + size.height); }
    double midX() const { return (minX() + maxX()) / 2; }
    double midY() const { return (minY() + maxY()) / 2; }
    double width() const { return std::abs(size.width); }
    double height() const { return std::abs(size.height); }

    bool isEmpty() const { return size.width == 0 || size.height == 0; }

    // Half-open containment, as a hit test on a pixel grid expects.
    bool contains(Point p) const {
        return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
    }

    bool intersects(const Rect& other) const {
        return minX() < other.maxX() && other.minX() < maxX() && minY() < other.maxY() &&
               other.minY() < maxY();
    }

    // The overlap of two rectangles; an empty rectangle at the origin when they do not meet.
    Rect intersection(const Rect& other) const {
        if (!intersects(other)) {
            return Rect{};
        }
        double x0 = std::max(minX(), other.minX());
        double y0 = std::max(minY(), other.minY());
        double x1 = std::min(maxX(), other.maxX());
        double y1 = std::min(maxY(), other.maxY());
        return Rect{x0, y0, x1 - x0, y1 - y0};
    }

    Rect insetBy(double dx, double dy) const {
        return Rect{minX() + dx, minY() + dy, width() - 2 * dx, height() - 2 * dy};
    }

    friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace vorsett
