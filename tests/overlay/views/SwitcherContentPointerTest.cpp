#include "overlay/views/SwitcherContentPointer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ContentViewSamples.h"

namespace vorsett {
namespace {

using Edges = OverlayDrag::Edges;
using DragKind = OverlayDrag::Kind;
using test::sampleWindowsModel;

// Five compact rows in a 400 pt list with the preview column: the list region
// is (8, 60, 408, 244), so the divider band runs from x 414 to 434.
SwitcherContentViewModel listModel(bool showsPreview = true) {
    return sampleWindowsModel(5, 5, showsPreview);
}

std::vector<VisibleRow> visibleRowsOf(const SwitcherContentViewModel& model, const Rect& bounds) {
    const Rect list = model.overlayLayout().listRegionFrame();
    std::vector<VisibleRow> rows;
    for (const VisibleRow& row : model.visibleRows(list.intersection(bounds), list).rows) {
        rows.push_back({row.rect.intersection(list), row.index});
    }
    return rows;
}

Rect boundsOf(const SwitcherContentViewModel& model) {
    const Size size = model.overlayLayout().panelSize();
    return Rect{0, 0, size.width, size.height};
}

SwitcherContentPointerZones zonesOf(const SwitcherContentViewModel& model,
                                    std::vector<Rect> controls = {}, Rect rail = {}) {
    const Rect bounds = boundsOf(model);
    return SwitcherContentPointerZones::make(&model, bounds, std::move(controls), rail,
                                             visibleRowsOf(model, bounds));
}

std::string describe(const std::optional<DragKind>& kind) {
    if (!kind)
        return "none";
    switch (kind->kase) {
        case DragKind::Case::move:
            return "move";
        case DragKind::Case::divider:
            return "divider";
        case DragKind::Case::resize:
            return "resize " + std::to_string(kind->edges.rawValue);
    }
    return "?";
}

TEST(SwitcherContentPointerZonesTest, DragKindTable) {
    const SwitcherContentViewModel model = listModel();
    const Rect bounds = boundsOf(model);
    const double maxX = bounds.maxX();
    const double maxY = bounds.maxY();
    // A chrome control over the left edge band and one in the open.
    const SwitcherContentPointerZones zones =
        zonesOf(model, {Rect{0, 180, 30, 40}, Rect{440, 20, 40, 20}});
    const Rect firstRow = zones.visibleRows.front().rect;

    struct Case {
        Point point;
        std::string expected;
        const char* why;
    };
    const std::vector<Case> cases = {
        {{2, 2}, "resize 5", "top-left corner: left and top"},
        {{10, 2}, "resize 5", "corner square, far from its inner corner"},
        {{20, 20}, "move", "corner square within 16 pt of its inner corner is no corner"},
        {{27, 27}, "move", "next to the inner corner"},
        {{maxX - 2, maxY - 2}, "resize 10", "bottom-right corner"},
        {{maxX - 2, 2}, "resize 6", "top-right corner"},
        {{2, maxY - 2}, "resize 9", "bottom-left corner"},
        {{5, 200}, "resize 1", "left band, even under a chrome control"},
        {{maxX - 3, 200}, "resize 2", "right band"},
        {{300, 3}, "resize 4", "top band"},
        {{300, maxY - 3}, "resize 8", "bottom band"},
        {{450, 25}, "none", "chrome control"},
        {{414, 100}, "divider", "divider band's left end, over the list"},
        {{433, 280}, "divider", "divider band's right end"},
        {{434, 100}, "move", "just right of the divider band"},
        {{100, firstRow.midY()}, "none", "a row"},
        {{100, 40}, "move", "empty space above the list"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(zones.dragKind(c.point)), c.expected)
            << c.why << " at (" << c.point.x << ", " << c.point.y << ")";
    }
    EXPECT_EQ(describe(zones.dragKind({-1, 100})), "none") << "outside the bounds";
    EXPECT_EQ(describe(zones.dragKind({maxX, 100})), "none") << "outside the bounds";

    const SwitcherContentPointerZones empty =
        SwitcherContentPointerZones::make(nullptr, bounds, {}, {}, {});
    EXPECT_EQ(describe(empty.dragKind({2, 2})), "none") << "no model, no zones";
    EXPECT_EQ(describe(empty.dragKind({100, 40})), "none");
}

TEST(SwitcherContentPointerZonesTest, DividerAndRailZonesFollowTheModel) {
    SwitcherContentViewModel model = listModel(false);
    EXPECT_EQ(describe(zonesOf(model).dragKind({420, 100})), "none")
        << "without the preview column the list continues where the divider would be";

    model = listModel();
    model.showsRail = true;
    const Rect rail{0, 52, 64, 200};
    EXPECT_EQ(describe(zonesOf(model, {}, rail).dragKind({40, 200})), "none");
    model.showsRail = false;
    EXPECT_EQ(describe(zonesOf(model, {}, rail).dragKind({40, 45})), "move")
        << "a hidden rail takes no clicks";
}

TEST(SwitcherContentPointerZonesTest, NarrowViewCornerHasOppositeEdges) {
    const SwitcherContentViewModel model = listModel();
    const SwitcherContentPointerZones zones =
        SwitcherContentPointerZones::make(&model, Rect{0, 0, 40, 40}, {}, {}, {});
    const auto kind = zones.dragKind({20, 5});
    ASSERT_TRUE(kind && kind->kase == DragKind::Case::resize);
    EXPECT_EQ(kind->edges, Edges::left() | Edges::right() | Edges::top());
    EXPECT_EQ(frameResizePosition(kind->edges), FrameResizePosition::top);
}

TEST(SwitcherContentPointerZonesTest, RowHitTesting) {
    const SwitcherContentViewModel model = listModel();
    const SwitcherContentPointerZones zones = zonesOf(model, {Rect{100, 110, 40, 20}});
    const Rect row1 = zones.visibleRows[1].rect;
    ASSERT_GT(row1.maxX(), 414) << "rows reach into the divider band";

    EXPECT_EQ(zones.rowIndex({50, row1.midY()}), 1);
    EXPECT_EQ(zones.rowIndex({420, row1.midY()}), std::nullopt)
        << "the divider band takes precedence over the row beneath";
    EXPECT_EQ(zones.rowIndex({120, 120}), std::nullopt) << "a chrome control covers the row";
    EXPECT_EQ(zones.rowIndex({5, row1.midY()}), std::nullopt) << "the left resize band";
    EXPECT_EQ(zones.rowIndex({100, 40}), std::nullopt) << "no row there";
}

TEST(SwitcherContentPointerTest, FrameResizePositionsAndCursors) {
    const std::vector<std::pair<Edges, FrameResizePosition>> table = {
        {Edges::top(), FrameResizePosition::top},
        {Edges::top() | Edges::right(), FrameResizePosition::topRight},
        {Edges::top() | Edges::left(), FrameResizePosition::topLeft},
        {Edges::bottom(), FrameResizePosition::bottom},
        {Edges::bottom() | Edges::right(), FrameResizePosition::bottomRight},
        {Edges::bottom() | Edges::left(), FrameResizePosition::bottomLeft},
        {Edges::left(), FrameResizePosition::left},
        {Edges::right(), FrameResizePosition::right},
        {Edges{}, FrameResizePosition::top},
        {Edges::left() | Edges::right(), FrameResizePosition::top},
        {Edges::top() | Edges::bottom(), FrameResizePosition::top},
        {Edges::top() | Edges::left() | Edges::right(), FrameResizePosition::top},
        {Edges{15}, FrameResizePosition::top},
    };
    for (const auto& [edges, position] : table) {
        EXPECT_EQ(frameResizePosition(edges), position) << "edges " << edges.rawValue;
    }

    EXPECT_EQ(pointerCursor(std::nullopt), PointerCursor{});
    EXPECT_EQ(pointerCursor(DragKind::move()), PointerCursor{});
    EXPECT_EQ(pointerCursor(DragKind::divider()).shape, PointerCursor::Shape::columnResize);
    EXPECT_EQ(pointerCursor(DragKind::resize(Edges::top() | Edges::left())),
              (PointerCursor{PointerCursor::Shape::frameResize, FrameResizePosition::topLeft}));
}

TEST(SwitcherContentPointerTest, ScrollDeltas) {
    struct Case {
        bool precise;
        double deltaY;
        std::optional<double> expected;
    };
    const std::vector<Case> cases = {
        {false, -1, 10}, {false, 2, -20},         {false, 0.5, -5},         {true, 3.5, -3.5},
        {true, -12, 12}, {true, 0, std::nullopt}, {false, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scrollOffsetDelta({c.precise, c.deltaY}), c.expected)
            << (c.precise ? "precise " : "lines ") << c.deltaY;
    }
}

TEST(SwitcherContentPointerTest, HoverGate) {
    OverlayPointerActivation activation;
    EXPECT_FALSE(passesHoverGate(activation, {100, 100})) << "the first location only anchors";
    EXPECT_EQ(activation.origin, (Point{100, 100}));
    EXPECT_FALSE(passesHoverGate(activation, {103, 102}));
    EXPECT_FALSE(activation.isActive);
    EXPECT_TRUE(passesHoverGate(activation, {100, 104})) << "4 pt of travel is enough";
    EXPECT_TRUE(passesHoverGate(activation, {100, 100})) << "active until re-anchored";
    activation.reset({100, 100});
    EXPECT_FALSE(passesHoverGate(activation, {101, 100}));
}

TEST(OverlayDragStateTest, MoveArmsThenBeginsAfterThreePoints) {
    OverlayDragState drag;
    EXPECT_EQ(drag.drag({0, 0}), std::nullopt) << "no drag in progress";
    EXPECT_EQ(drag.release(), std::nullopt);

    EXPECT_FALSE(drag.press(DragKind::move(), {100, 100}));
    EXPECT_TRUE(drag.isInProgress());
    auto step = drag.drag({102, 101});
    ASSERT_TRUE(step);
    EXPECT_FALSE(step->begins);
    EXPECT_FALSE(step->translation);
    step = drag.drag({100, 97});
    ASSERT_TRUE(step);
    EXPECT_TRUE(step->begins);
    EXPECT_EQ(step->translation, (Size{0, -3}));
    step = drag.drag({110, 90});
    EXPECT_FALSE(step->begins);
    EXPECT_EQ(step->translation, (Size{10, -10})) << "always the total since mouse down";
    EXPECT_EQ(drag.release(), true);
    EXPECT_FALSE(drag.isInProgress());
    EXPECT_FALSE(drag.overlayDragStartLocation());

    EXPECT_FALSE(drag.press(DragKind::move(), {0, 0}));
    EXPECT_EQ(drag.release(), false) << "released while armed: it never began";

    EXPECT_TRUE(drag.press(DragKind::divider(), {0, 0})) << "divider and resize begin at once";
    EXPECT_EQ(drag.drag({1, 0})->translation, (Size{1, 0}));
}

// ---- The pointer input as a whole ------------------------------------------------------------

class FakePointerHost : public SwitcherContentPointerHost {
  public:
    explicit FakePointerHost(SwitcherContentViewModel model) : model(std::move(model)) {
        callbacks.hoverDidChange = [this](std::optional<std::int64_t> row) {
            events.push_back("hover " + (row ? std::to_string(*row) : std::string("nil")));
        };
        callbacks.windowDidClick = [this](std::int64_t row) {
            events.push_back("click " + std::to_string(row));
        };
        callbacks.scrollDidMove = [this](double delta) {
            events.push_back("scroll " + std::to_string(static_cast<int>(delta)));
            if (onScroll)
                onScroll();
        };
        callbacks.overlayDragDidBegin = [this](DragKind kind) {
            events.push_back("begin " + describe(kind));
        };
        callbacks.overlayDragDidChange = [this](Size t) {
            events.push_back("change " + std::to_string(static_cast<int>(t.width)) + "," +
                             std::to_string(static_cast<int>(t.height)));
        };
        callbacks.overlayDragDidEnd = [this] { events.push_back("end"); };
        callbacks.overlayDoubleClickDidRequest = [this](DragKind kind) {
            events.push_back("double " + describe(kind));
        };
    }

    SwitcherContentPointerZones pointerZones() const override {
        return hasModel ? zonesOf(model, controls)
                        : SwitcherContentPointerZones::make(nullptr, boundsOf(model), {}, {}, {});
    }
    const SwitcherContentInputCallbacks& pointerCallbacks() const override { return callbacks; }
    void setPointerCursor(const PointerCursor& cursor) override { cursors.push_back(cursor); }

    SwitcherContentViewModel model;
    bool hasModel = true;
    std::vector<Rect> controls;
    SwitcherContentInputCallbacks callbacks;
    std::function<void()> onScroll;
    std::vector<std::string> events;
    std::vector<PointerCursor> cursors;
};

class SwitcherContentPointerInputTest : public ::testing::Test {
  protected:
    Point rowPoint(std::int64_t index) const {
        const auto rows = host.pointerZones().visibleRows;
        return Point{100, rows[static_cast<std::size_t>(index)].rect.midY()};
    }
    // Moves the pointer far enough from its origin that hover counts.
    void activate() {
        input.mouseMoved({100, 40}, {500, 500});
        ASSERT_TRUE(input.pointerActivation().isActive);
        host.events.clear();
    }

    FakePointerHost host{listModel()};
    SwitcherContentPointerInput input{host, Point{0, 0}};
};

TEST_F(SwitcherContentPointerInputTest, ARestingPointerTakesTheHoverOnlyAfterItMoves) {
    input.reanchorPointerActivation({300, 300});
    input.mouseMoved(rowPoint(2), {300, 300});
    input.mouseMoved(rowPoint(2), {302, 301});
    EXPECT_TRUE(host.events.empty()) << "the overlay opened under a still pointer";
    input.mouseMoved(rowPoint(2), {300, 304});
    EXPECT_EQ(host.events, (std::vector<std::string>{"hover 2"}));

    host.model.hoveredIndex = 2;
    input.mouseMoved(rowPoint(2), {300, 310});
    EXPECT_EQ(host.events.size(), 1u) << "the hovered row again reports nothing";
}

TEST_F(SwitcherContentPointerInputTest, HoverStaysWhileCrossingTheTargetHeader) {
    activate();
    host.model.hoveredIndex = 1;
    const Rect header = host.model.overlayLayout().headerFrame();
    input.mouseMoved({header.midX(), header.midY()}, {600, 600});
    EXPECT_TRUE(host.events.empty());
    input.mouseMoved({100, 40}, {600, 600});
    EXPECT_EQ(host.events, (std::vector<std::string>{"hover nil"}));
}

TEST_F(SwitcherContentPointerInputTest, LeavingClearsTheHoverOnlyWhenSetAndNotDragging) {
    input.mouseExited();
    EXPECT_TRUE(host.events.empty()) << "nothing hovered";
    host.model.hoveredIndex = 3;
    ASSERT_TRUE(input.mouseDown({2, 200}, {0, 0}, 1));
    host.events.clear();
    input.mouseExited();
    EXPECT_TRUE(host.events.empty()) << "a resize drag is in progress";
    input.mouseUp({2, 200});
    host.events.clear();
    input.mouseExited();
    EXPECT_EQ(host.events, (std::vector<std::string>{"hover nil"}));
}

TEST_F(SwitcherContentPointerInputTest, ClicksAndDoubleClicks) {
    EXPECT_TRUE(input.mouseDown(rowPoint(1), {0, 0}, 1));
    EXPECT_TRUE(input.mouseDown(rowPoint(1), {0, 0}, 2));
    EXPECT_EQ(host.events, (std::vector<std::string>{"click 1", "click 1"}))
        << "every press on a row is a click";
    host.events.clear();

    EXPECT_TRUE(input.mouseDown({420, 100}, {0, 0}, 2));
    EXPECT_TRUE(input.mouseDown({100, 40}, {0, 0}, 2));
    EXPECT_EQ(host.events, (std::vector<std::string>{"double divider", "double move"}));
    EXPECT_FALSE(input.dragState().isInProgress()) << "a double click starts no drag";
    host.events.clear();

    EXPECT_TRUE(input.mouseDown({2, 200}, {0, 0}, 2));
    EXPECT_EQ(host.events, (std::vector<std::string>{"begin resize 1"}))
        << "a double click on an edge is a resize";
    input.mouseUp({2, 200});

    host.controls = {Rect{440, 20, 40, 20}};
    host.events.clear();
    EXPECT_FALSE(input.mouseDown({450, 25}, {0, 0}, 1)) << "the chrome's control: superclass";
    EXPECT_TRUE(host.events.empty());
}

TEST_F(SwitcherContentPointerInputTest, MoveDragBeginsAfterTravelAndReportsTotals) {
    EXPECT_TRUE(input.mouseDown({100, 40}, {500, 500}, 1));
    EXPECT_TRUE(input.mouseDragged({501, 501}));
    EXPECT_TRUE(input.mouseUp({100, 40}));
    EXPECT_TRUE(host.events.empty()) << "a click on empty space moves nothing";

    EXPECT_TRUE(input.mouseDown({100, 40}, {500, 500}, 1));
    EXPECT_TRUE(input.mouseDragged({500, 505}));
    input.mouseMoved(rowPoint(0), {400, 400});
    EXPECT_TRUE(input.mouseDragged({510, 520}));
    EXPECT_TRUE(input.mouseUp({100, 40}));
    EXPECT_EQ(host.events,
              (std::vector<std::string>{"begin move", "change 0,5", "change 10,20", "end"}))
        << "the hover does not follow the pointer during a drag";
    EXPECT_FALSE(input.mouseDragged({0, 0})) << "no drag after mouse up: superclass";
    EXPECT_FALSE(input.mouseUp({100, 40}));
}

TEST_F(SwitcherContentPointerInputTest, CursorFollowsTheZoneAndTheDrag) {
    input.mouseMoved({2, 2}, {0, 0});
    ASSERT_FALSE(host.cursors.empty());
    EXPECT_EQ(host.cursors.back(),
              (PointerCursor{PointerCursor::Shape::frameResize, FrameResizePosition::topLeft}));
    input.cursorUpdate({420, 100});
    EXPECT_EQ(host.cursors.back().shape, PointerCursor::Shape::columnResize);

    input.mouseDown({420, 100}, {0, 0}, 1);
    input.mouseMoved(rowPoint(0), {0, 0});
    EXPECT_EQ(host.cursors.back().shape, PointerCursor::Shape::columnResize)
        << "the drag's cursor stays while the pointer leaves its zone";
    input.mouseUp(rowPoint(0));
    EXPECT_EQ(host.cursors.back(), PointerCursor{}) << "back to the zone under the pointer";
}

TEST_F(SwitcherContentPointerInputTest, CallbacksLeftEmptyStillAdvanceTheDrag) {
    host.callbacks = {};
    EXPECT_TRUE(input.mouseDown({100, 40}, {0, 0}, 1));
    EXPECT_TRUE(input.mouseDragged({0, 10}));
    EXPECT_TRUE(input.dragState().overlayDragHasBegun());
    EXPECT_TRUE(input.mouseUp({100, 40}));
    EXPECT_FALSE(input.dragState().isInProgress());
}

TEST_F(SwitcherContentPointerInputTest, ScrollingMovesTheListThenTheHover) {
    activate();
    const Point over = rowPoint(1);
    // The controller's handler re-renders with the row under the pointer
    // scrolled away: row 2 is now where row 1 was.
    host.onScroll = [this] { host.model.listScrollOffset = host.model.rowHeight(); };
    EXPECT_TRUE(input.scrollWheel(over, {500, 500}, {false, -1}));
    EXPECT_EQ(host.events, (std::vector<std::string>{"scroll 10", "hover 2"}));

    host.events.clear();
    host.onScroll = nullptr;
    EXPECT_TRUE(input.scrollWheel(over, {500, 500}, {true, 0})) << "a zero delta is swallowed";
    EXPECT_TRUE(host.events.empty());
    EXPECT_FALSE(input.scrollWheel({100, 40}, {500, 500}, {false, -1})) << "outside the list";
    host.hasModel = false;
    EXPECT_FALSE(input.scrollWheel(over, {500, 500}, {false, -1})) << "without a model";
    EXPECT_TRUE(host.events.empty());
}

TEST_F(SwitcherContentPointerInputTest, ScrollingLeavesTheHoverToAnInactivePointer) {
    input.reanchorPointerActivation({500, 500});
    EXPECT_TRUE(input.scrollWheel(rowPoint(1), {501, 500}, {true, -6}));
    EXPECT_EQ(host.events, (std::vector<std::string>{"scroll 6"}));
}

}  // namespace
}  // namespace vorsett
