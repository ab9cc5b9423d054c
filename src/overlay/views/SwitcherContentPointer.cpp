#include "overlay/views/SwitcherContentPointer.h"

#include <cmath>
#include <utility>

namespace vorsett {

namespace {

using Metrics = SwitcherContentPointerMetrics;

bool anyContains(const std::vector<Rect>& frames, Point point) {
    for (const Rect& frame : frames) {
        if (frame.contains(point)) {
            return true;
        }
    }
    return false;
}

bool isResizeOrDivider(const std::optional<OverlayDrag::Kind>& kind) {
    return kind && (kind->kase == OverlayDrag::Kind::Case::resize ||
                    kind->kase == OverlayDrag::Kind::Case::divider);
}

// Calls a callback through a copy, so that a callback which replaces the
// callbacks while it runs does not destroy itself.
template <class Callback, class... Args>
void fire(const Callback& callback, Args&&... args) {
    if (callback) {
        Callback copy = callback;
        copy(std::forward<Args>(args)...);
    }
}

}  // namespace

// ---- Zones ----------------------------------------------------------------------------------

SwitcherContentPointerZones SwitcherContentPointerZones::make(
    const SwitcherContentViewModel* model, Rect bounds, std::vector<Rect> interactiveControlFrames,
    Rect railFrame, std::vector<VisibleRow> visibleRows) {
    SwitcherContentPointerZones zones;
    zones.bounds = bounds;
    zones.interactiveControlFrames = std::move(interactiveControlFrames);
    zones.railFrame = railFrame;
    zones.visibleRows = std::move(visibleRows);
    if (model != nullptr) {
        const OverlayLayout layout = model->overlayLayout();
        zones.hasModel = true;
        zones.showsPreviewColumn = model->showsPreviewColumn;
        zones.showsRail = model->showsRail;
        zones.hoveredIndex = model->hoveredIndex;
        zones.listRegion = layout.listRegionFrame();
        zones.headerFrame = layout.headerFrame();
    }
    return zones;
}

std::optional<OverlayDrag::Kind> SwitcherContentPointerZones::dragKind(Point p) const {
    using Edges = OverlayDrag::Edges;
    const Rect& b = bounds;
    if (!hasModel || !b.contains(p)) {
        return std::nullopt;
    }

    // Corners: the whole square except a disc around its inner corner, so
    // that a point well inside the square still reaches the rows and the
    // move zone.
    const bool nearLeft = p.x < b.minX() + Metrics::cornerZone;
    const bool nearRight = p.x >= b.maxX() - Metrics::cornerZone;
    const bool nearTop = p.y < b.minY() + Metrics::cornerZone;
    const bool nearBottom = p.y >= b.maxY() - Metrics::cornerZone;
    if ((nearLeft || nearRight) && (nearTop || nearBottom)) {
        const Point inner{
            nearLeft ? b.minX() + Metrics::cornerZone : b.maxX() - Metrics::cornerZone,
            nearTop ? b.minY() + Metrics::cornerZone : b.maxY() - Metrics::cornerZone};
        if (std::hypot(p.x - inner.x, p.y - inner.y) >= Metrics::cornerExclusionRadius) {
            Edges edges;
            if (nearLeft)
                edges = edges | Edges::left();
            if (nearRight)
                edges = edges | Edges::right();
            if (nearTop)
                edges = edges | Edges::top();
            if (nearBottom)
                edges = edges | Edges::bottom();
            return OverlayDrag::Kind::resize(edges);
        }
    }

    // Edge bands come before the chrome, so a control at the very edge still
    // leaves the edge to resizing.
    if (p.x < b.minX() + Metrics::edgeBand)
        return OverlayDrag::Kind::resize(Edges::left());
    if (p.x >= b.maxX() - Metrics::edgeBand)
        return OverlayDrag::Kind::resize(Edges::right());
    if (p.y < b.minY() + Metrics::edgeBand)
        return OverlayDrag::Kind::resize(Edges::top());
    if (p.y >= b.maxY() - Metrics::edgeBand)
        return OverlayDrag::Kind::resize(Edges::bottom());

    if (anyContains(interactiveControlFrames, p) || (showsRail && railFrame.contains(p))) {
        return std::nullopt;
    }

    if (showsPreviewColumn) {
        const Rect divider{
            listRegion.maxX() + Metrics::dividerBandCentreOffset - Metrics::dividerBandWidth / 2,
            listRegion.minY(), Metrics::dividerBandWidth, listRegion.height()};
        if (divider.contains(p)) {
            return OverlayDrag::Kind::divider();
        }
    }

    for (const VisibleRow& row : visibleRows) {
        if (row.rect.contains(p)) {
            return std::nullopt;
        }
    }
    return OverlayDrag::Kind::move();
}

std::optional<std::int64_t> SwitcherContentPointerZones::rowIndex(Point p) const {
    if (anyContains(interactiveControlFrames, p) || isResizeOrDivider(dragKind(p))) {
        return std::nullopt;
    }
    for (const VisibleRow& row : visibleRows) {
        if (row.rect.contains(p)) {
            return row.index;
        }
    }
    return std::nullopt;
}

// ---- Cursor ---------------------------------------------------------------------------------

FrameResizePosition frameResizePosition(OverlayDrag::Edges edges) {
    using Edges = OverlayDrag::Edges;
    switch (edges.rawValue) {
        case Edges::topBit:
            return FrameResizePosition::top;
        case Edges::topBit | Edges::rightBit:
            return FrameResizePosition::topRight;
        case Edges::topBit | Edges::leftBit:
            return FrameResizePosition::topLeft;
        case Edges::bottomBit:
            return FrameResizePosition::bottom;
        case Edges::bottomBit | Edges::rightBit:
            return FrameResizePosition::bottomRight;
        case Edges::bottomBit | Edges::leftBit:
            return FrameResizePosition::bottomLeft;
        case Edges::leftBit:
            return FrameResizePosition::left;
        case Edges::rightBit:
            return FrameResizePosition::right;
        default:
            return FrameResizePosition::top;
    }
}

PointerCursor pointerCursor(const std::optional<OverlayDrag::Kind>& kind) {
    if (!kind || kind->kase == OverlayDrag::Kind::Case::move) {
        return PointerCursor{};
    }
    if (kind->kase == OverlayDrag::Kind::Case::divider) {
        return PointerCursor{PointerCursor::Shape::columnResize};
    }
    return PointerCursor{PointerCursor::Shape::frameResize, frameResizePosition(kind->edges)};
}

// ---- Scrolling and hover gate ----------------------------------------------------------------

std::optional<double> scrollOffsetDelta(const ScrollWheelDelta& delta) {
    // Scrolling up (a positive delta) moves the list toward its top, which
    // lowers the offset.
    const double points = delta.hasPreciseScrollingDeltas
                              ? -delta.scrollingDeltaY
                              : delta.scrollingDeltaY * -Metrics::lineScrollStep;
    if (points == 0) {
        return std::nullopt;
    }
    return points;
}

bool passesHoverGate(OverlayPointerActivation& activation, Point screenLocation) {
    if (!activation.origin) {
        activation.reset(screenLocation);
        return false;
    }
    return activation.pointerMoved(screenLocation);
}

// ---- Drag -------------------------------------------------------------------------------------

bool OverlayDragState::press(OverlayDrag::Kind kind, Point location) {
    kind_ = kind;
    start_ = location;
    // A move waits for some travel, so that a click on empty space does not
    // nudge the panel.
    hasBegun_ = kind.kase != OverlayDrag::Kind::Case::move;
    return hasBegun_;
}

std::optional<OverlayDragState::Step> OverlayDragState::drag(Point location) {
    if (!kind_ || !start_) {
        return std::nullopt;
    }
    const Size translation{location.x - start_->x, location.y - start_->y};
    Step step;
    if (!hasBegun_) {
        if (std::hypot(translation.width, translation.height) < Metrics::moveDragStartTravel) {
            return step;
        }
        hasBegun_ = true;
        step.begins = true;
    }
    step.translation = translation;
    return step;
}

std::optional<bool> OverlayDragState::release() {
    if (!kind_) {
        return std::nullopt;
    }
    const bool hadBegun = hasBegun_;
    kind_.reset();
    start_.reset();
    hasBegun_ = false;
    return hadBegun;
}

// ---- Pointer input -----------------------------------------------------------------------------

SwitcherContentPointerInput::SwitcherContentPointerInput(SwitcherContentPointerHost& host,
                                                         std::optional<Point> pointerAtCreation)
    : host_(host) {
    if (pointerAtCreation) {
        pointerActivation_.reset(*pointerAtCreation);
    }
}

void SwitcherContentPointerInput::updateCursor(const SwitcherContentPointerZones& zones,
                                               Point point) {
    host_.setPointerCursor(
        pointerCursor(drag_.isInProgress() ? drag_.overlayDragKind() : zones.dragKind(point)));
}

void SwitcherContentPointerInput::mouseMoved(Point point, Point screenLocation) {
    const SwitcherContentPointerZones zones = host_.pointerZones();
    updateCursor(zones, point);
    // The hover does not follow the pointer while the overlay is dragged.
    if (drag_.isInProgress()) {
        return;
    }
    if (!passesHoverGate(pointerActivation_, screenLocation)) {
        return;
    }
    const std::optional<std::int64_t> hit = zones.rowIndex(point);
    // Crossing the target header between rows keeps the hover, so the header
    // can be read while it describes the hovered row.
    if (!hit && zones.hasModel && zones.headerFrame.contains(point)) {
        return;
    }
    if (zones.hasModel ? hit == zones.hoveredIndex : !hit) {
        return;
    }
    fire(host_.pointerCallbacks().hoverDidChange, hit);
}

void SwitcherContentPointerInput::cursorUpdate(Point point) {
    updateCursor(host_.pointerZones(), point);
}

void SwitcherContentPointerInput::mouseExited() {
    if (drag_.isInProgress()) {
        return;
    }
    const SwitcherContentPointerZones zones = host_.pointerZones();
    if (zones.hasModel && zones.hoveredIndex) {
        fire(host_.pointerCallbacks().hoverDidChange, std::optional<std::int64_t>());
    }
}

bool SwitcherContentPointerInput::mouseDown(Point point, Point screenLocation, int clickCount) {
    const SwitcherContentPointerZones zones = host_.pointerZones();
    // Every press on a row is a click, the second of a double click too.
    if (const std::optional<std::int64_t> row = zones.rowIndex(point)) {
        fire(host_.pointerCallbacks().windowDidClick, *row);
        return true;
    }
    const std::optional<OverlayDrag::Kind> kind = zones.dragKind(point);
    if (!kind) {
        return false;
    }
    if (kind->kase != OverlayDrag::Kind::Case::resize && clickCount == 2) {
        fire(host_.pointerCallbacks().overlayDoubleClickDidRequest, *kind);
        return true;
    }
    if (drag_.press(*kind, screenLocation)) {
        fire(host_.pointerCallbacks().overlayDragDidBegin, *kind);
    }
    return true;
}

bool SwitcherContentPointerInput::mouseDragged(Point screenLocation) {
    const std::optional<OverlayDragState::Step> step = drag_.drag(screenLocation);
    if (!step) {
        return false;
    }
    if (step->begins) {
        fire(host_.pointerCallbacks().overlayDragDidBegin, *drag_.overlayDragKind());
    }
    if (step->translation) {
        fire(host_.pointerCallbacks().overlayDragDidChange, *step->translation);
    }
    return true;
}

bool SwitcherContentPointerInput::mouseUp(Point point) {
    const std::optional<bool> hadBegun = drag_.release();
    if (!hadBegun) {
        return false;
    }
    if (*hadBegun) {
        fire(host_.pointerCallbacks().overlayDragDidEnd);
    }
    updateCursor(host_.pointerZones(), point);
    return true;
}

bool SwitcherContentPointerInput::scrollWheel(Point point, Point screenLocation,
                                              const ScrollWheelDelta& delta) {
    const SwitcherContentPointerZones zones = host_.pointerZones();
    if (!zones.hasModel || !zones.listRegion.contains(point)) {
        return false;
    }
    const std::optional<double> points = scrollOffsetDelta(delta);
    if (!points) {
        return true;
    }
    fire(host_.pointerCallbacks().scrollDidMove, *points);
    if (!passesHoverGate(pointerActivation_, screenLocation)) {
        return true;
    }
    // The scroll has moved the rows under the pointer: compare with the list
    // as it is after the callback.
    const SwitcherContentPointerZones after = host_.pointerZones();
    const std::optional<std::int64_t> hit = after.rowIndex(point);
    if (after.hasModel ? hit == after.hoveredIndex : !hit) {
        return true;
    }
    fire(host_.pointerCallbacks().hoverDidChange, hit);
    return true;
}

void SwitcherContentPointerInput::reanchorPointerActivation(Point screenLocation) {
    pointerActivation_.reset(screenLocation);
}

}  // namespace vorsett
