#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "overlay/theme/OverlayDrag.h"
#include "overlay/theme/OverlayPointerActivation.h"
#include "overlay/views/SwitcherContentInputCallbacks.h"
#include "overlay/views/SwitcherContentViewModel.h"
#include "platform/Geometry.h"

namespace vorsett {

// ---- Zones ----------------------------------------------------------------------------

// The pointer zones of the list view, as of its last apply. All rectangles are
// in the view's own coordinates (origin top left, y down).
struct SwitcherContentPointerZones {
    Rect bounds;
    bool hasModel = false;
    bool showsPreviewColumn = false;
    bool showsRail = false;
    // The model's hovered row; meaningful only with a model.
    std::optional<std::int64_t> hoveredIndex;
    Rect listRegion;
    Rect headerFrame;
    // The chrome's visible interactive controls.
    std::vector<Rect> interactiveControlFrames;
    Rect railFrame;
    // Rows inside the list, clipped to it, in index order.
    std::vector<VisibleRow> visibleRows;

    // The zones of `model` (null before the first apply or after a reset).
    static SwitcherContentPointerZones make(const SwitcherContentViewModel* model, Rect bounds,
                                            std::vector<Rect> interactiveControlFrames,
                                            Rect railFrame, std::vector<VisibleRow> visibleRows);

    // The drag a mouse down at `point` starts, or nothing where none starts.
    std::optional<OverlayDrag::Kind> dragKind(Point point) const;
    // The row at `point`, or nothing; resize and divider zones and the chrome's
    // controls keep the pointer from the rows beneath them.
    std::optional<std::int64_t> rowIndex(Point point) const;
};

// Corner squares, the edge bands and the divider band of the drag zones.
struct SwitcherContentPointerMetrics {
    static constexpr double cornerZone = 28;
    static constexpr double cornerExclusionRadius = 16;
    static constexpr double edgeBand = 8;
    static constexpr double dividerBandWidth = 20;
    // The divider band's centre lies this far right of the list region.
    static constexpr double dividerBandCentreOffset = 8;
    static constexpr double moveDragStartTravel = 3;
    static constexpr double lineScrollStep = 10;
};

// ---- Cursor ----------------------------------------------------------------------------

// Where on a frame a frame-resize cursor points.
enum class FrameResizePosition {
    top,
    topRight,
    topLeft,
    bottom,
    bottomRight,
    bottomLeft,
    left,
    right
};

// The position of an edge set: a single edge or a corner; every other set
// (none, two opposite edges, three or four) points to the top.
FrameResizePosition frameResizePosition(OverlayDrag::Edges edges);

struct PointerCursor {
    enum class Shape { arrow, columnResize, frameResize };
    Shape shape = Shape::arrow;
    // For `frameResize` only.
    FrameResizePosition position = FrameResizePosition::top;

    friend bool operator==(const PointerCursor&, const PointerCursor&) = default;
};

// The arrow for no drag and for a move; the column-resize cursor for the
// divider; a frame-resize cursor for a resize.
PointerCursor pointerCursor(const std::optional<OverlayDrag::Kind>& kind);

// ---- Scrolling ---------------------------------------------------------------------------

// One scroll event's vertical delta: points with precise (pixel) deltas, lines
// without. Positive values scroll toward the top of the list.
struct ScrollWheelDelta {
    bool hasPreciseScrollingDeltas = false;
    double scrollingDeltaY = 0;
};

// Points to add to the list's scroll offset, or nothing for a zero delta (the
// event is then consumed without effect).
std::optional<double> scrollOffsetDelta(const ScrollWheelDelta& delta);

// ---- Hover gate ---------------------------------------------------------------------------

// Whether the pointer at `screenLocation` may take the hover. Without an
// origin the location becomes the origin and nothing counts yet; after that
// hover counts once the pointer has travelled far enough.
bool passesHoverGate(OverlayPointerActivation& activation, Point screenLocation);

// ---- Drag ------------------------------------------------------------------------------------

// The overlay drag from mouse down to mouse up: idle, armed (a move that has
// not yet travelled far enough), dragging. Locations are screen points, y up.
class OverlayDragState {
  public:
    const std::optional<OverlayDrag::Kind>& overlayDragKind() const { return kind_; }
    const std::optional<Point>& overlayDragStartLocation() const { return start_; }
    bool overlayDragHasBegun() const { return hasBegun_; }
    // Armed or dragging.
    bool isInProgress() const { return kind_.has_value(); }

    // A mouse down in a drag zone. True when the drag begins at once (resize
    // and divider); a move only arms.
    bool press(OverlayDrag::Kind kind, Point location);

    struct Step {
        // The drag begins with this step.
        bool begins = false;
        // The translation since mouse down, absent while an armed move has
        // not travelled far enough.
        std::optional<Size> translation;
    };
    // A drag event; nothing when no drag is in progress.
    std::optional<Step> drag(Point location);

    // A mouse up: nothing when no drag was in progress, else whether it had
    // begun. Back to idle in both cases.
    std::optional<bool> release();

  private:
    std::optional<OverlayDrag::Kind> kind_;
    std::optional<Point> start_;
    bool hasBegun_ = false;
};

// ---- Pointer input ---------------------------------------------------------------------------

// What the pointer input reads from the list view and how it sets the cursor.
class SwitcherContentPointerHost {
  public:
    virtual ~SwitcherContentPointerHost() = default;
    virtual SwitcherContentPointerZones pointerZones() const = 0;
    virtual const SwitcherContentInputCallbacks& pointerCallbacks() const = 0;
    virtual void setPointerCursor(const PointerCursor& cursor) = 0;
};

// Turns the pointer into the list view's intents: hover, click, scroll, the
// overlay drags and double clicks. View points are in the view's coordinates;
// screen points have y upward. Methods that answer false leave the event to
// the view's superclass.
class SwitcherContentPointerInput {
  public:
    explicit SwitcherContentPointerInput(SwitcherContentPointerHost& host,
                                         std::optional<Point> pointerAtCreation = std::nullopt);

    void mouseMoved(Point point, Point screenLocation);
    void cursorUpdate(Point point);
    void mouseExited();
    bool mouseDown(Point point, Point screenLocation, int clickCount);
    bool mouseDragged(Point screenLocation);
    bool mouseUp(Point point);
    bool scrollWheel(Point point, Point screenLocation, const ScrollWheelDelta& delta);

    // After a new selection or scope and after a keyboard move: the pointer
    // must travel again before it takes the hover.
    void reanchorPointerActivation(Point screenLocation);
    // The gate as the panel's owner sets it (same screen coordinates as the
    // locations given to the handlers above).
    void setPointerActivation(const OverlayPointerActivation& activation) {
        pointerActivation_ = activation;
    }

    const OverlayPointerActivation& pointerActivation() const { return pointerActivation_; }
    const OverlayDragState& dragState() const { return drag_; }

  private:
    void updateCursor(const SwitcherContentPointerZones& zones, Point point);

    SwitcherContentPointerHost& host_;
    OverlayPointerActivation pointerActivation_;
    OverlayDragState drag_;
};

}  // namespace vorsett
