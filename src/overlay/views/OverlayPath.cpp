#include "overlay/views/OverlayPath.h"

#include <algorithm>

namespace vorsett {

OverlayPath OverlayPath::rectangle(const Rect& rect) {
    OverlayPath path;
    path.moveTo({rect.minX(), rect.minY()});
    path.lineTo({rect.maxX(), rect.minY()});
    path.lineTo({rect.maxX(), rect.maxY()});
    path.lineTo({rect.minX(), rect.maxY()});
    path.close();
    return path;
}

OverlayPath OverlayPath::roundedRectangle(const Rect& rect, double radius) {
    const double r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    if (r <= 0) {
        return rectangle(rect);
    }
    const double k = r * quarterCircleControl;
    const double x0 = rect.minX();
    const double x1 = rect.maxX();
    const double y0 = rect.minY();
    const double y1 = rect.maxY();
    OverlayPath path;
    path.moveTo({x0 + r, y0});
    path.lineTo({x1 - r, y0});
    path.curveTo({x1, y0 + r}, {x1 - r + k, y0}, {x1, y0 + r - k});
    path.lineTo({x1, y1 - r});
    path.curveTo({x1 - r, y1}, {x1, y1 - r + k}, {x1 - r + k, y1});
    path.lineTo({x0 + r, y1});
    path.curveTo({x0, y1 - r}, {x0 + r - k, y1}, {x0, y1 - r + k});
    path.lineTo({x0, y0 + r});
    path.curveTo({x0 + r, y0}, {x0, y0 + r - k}, {x0 + r - k, y0});
    path.close();
    return path;
}

void OverlayPath::moveTo(Point point) {
    elements_.push_back({Element::Kind::move, point, {}, {}});
}

void OverlayPath::lineTo(Point point) {
    elements_.push_back({Element::Kind::line, point, {}, {}});
}

void OverlayPath::curveTo(Point point, Point control1, Point control2) {
    elements_.push_back({Element::Kind::curve, point, control1, control2});
}

void OverlayPath::close() {
    elements_.push_back({Element::Kind::close, {}, {}, {}});
}

Rect OverlayPath::controlPointBounds() const {
    bool any = false;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    auto add = [&](Point p) {
        if (!any) {
            x0 = x1 = p.x;
            y0 = y1 = p.y;
            any = true;
            return;
        }
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    };
    for (const auto& element : elements_) {
        if (element.kind == Element::Kind::close) {
            continue;
        }
        add(element.point);
        if (element.kind == Element::Kind::curve) {
            add(element.control1);
            add(element.control2);
        }
    }
    return any ? Rect{x0, y0, x1 - x0, y1 - y0} : Rect{};
}

}  // namespace vorsett
