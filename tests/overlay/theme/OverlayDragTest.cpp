#include "overlay/theme/OverlayDrag.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "overlay/theme/OverlayMoveGuidePath.h"

namespace vorsett {
namespace {

using Edges = OverlayDrag::Edges;
using DragKind = OverlayDrag::Kind;

OverlayDrag::Session session(DragKind kind, ResolvedOverlayGeometry fitted, bool preview = true,
                             Rect visible = Rect{0, 0, 1440, 900},
                             OverlayGeometry stored = OverlayGeometry{},
                             Density density = Density::comfortable) {
    return OverlayDrag::Session{kind, density, preview, fitted, stored, visible};
}

const ResolvedOverlayGeometry standard{420, 504, 9, 0, std::nullopt};

TEST(OverlayDragTest, KindsAndEdges) {
    EXPECT_EQ(DragKind::resize(Edges::left() | Edges::top()), DragKind::resize(Edges{5}));
    EXPECT_NE(DragKind::resize(Edges::left()), DragKind::resize(Edges::right()));
    EXPECT_NE(DragKind::divider(), DragKind::move());
    EXPECT_EQ(DragKind::move(), (DragKind{DragKind::Case::move, Edges::top()}));
    Edges corner = Edges::right() | Edges::bottom();
    EXPECT_EQ(corner.rawValue, 10);
    EXPECT_TRUE(corner.contains(Edges::bottom()));
    EXPECT_FALSE(corner.contains(Edges::top()));
    EXPECT_TRUE(corner.hasHorizontalEdge() && corner.hasVerticalEdge());
}

TEST(OverlayDragTest, DividerMovesWidthBetweenColumnsWithinBounds) {
    struct Case {
        ResolvedOverlayGeometry fitted;
        double dx;
        double list;
        double preview;
    };
    const Case cases[] = {
        {standard, 100, 520, 404},
        {standard, 400, 720, 204},
        {standard, -200, 320, 604},
        {{700, 210, 9, 0, std::nullopt}, 50, 710, 200},
        {{400, 1190, 9, 0, std::nullopt}, -100, 390, 1200},
    };
    OverlayGeometry stored{111.0, 222.0, 7, 0.25};
    for (const auto& c : cases) {
        OverlayGeometry g = session(DragKind::divider(), c.fitted, true, Rect{0, 0, 1440, 900}, stored)
                                .geometry(Size{c.dx, 40});
        EXPECT_EQ(g, (OverlayGeometry{c.list, c.preview, 7, 0.25})) << c.dx;
    }
}

TEST(OverlayDragTest, HorizontalResizeKeepsTheColumnsInProportion) {
    OverlayGeometry stored{{}, {}, 9, 0.1};
    OverlayGeometry right =
        session(DragKind::resize(Edges::right()), standard, true, Rect{0, 0, 1440, 900}, stored)
            .geometry(Size{50, 0});
    EXPECT_NEAR(*right.listWidth, 1024.0 * 420 / 924, 1e-9);
    EXPECT_NEAR(*right.previewWidth, 1024 - 1024.0 * 420 / 924, 1e-9);
    EXPECT_EQ(right.rowCount, 9);
    EXPECT_EQ(right.verticalOffset, 0.1);

    // The left edge moves the other way: the panel shrinks by 100.
    OverlayGeometry left = session(DragKind::resize(Edges::left()), standard).geometry(Size{50, 0});
    EXPECT_NEAR(*left.listWidth + *left.previewWidth, 824, 1e-9);
    // With both edges the right one decides.
    OverlayGeometry both = session(DragKind::resize(Edges{3}), standard).geometry(Size{50, 0});
    EXPECT_EQ(both.listWidth, right.listWidth);
    EXPECT_EQ(both.previewWidth, right.previewWidth);

    // A screen too narrow for the minimum: 520 wins over the budget.
    for (double dx : {-300.0, 0.0, 300.0}) {
        OverlayGeometry tiny = session(DragKind::resize(Edges::right()), {320, 200, 5, 0, std::nullopt},
                                       true, Rect{0, 0, 500, 400})
                                   .geometry(Size{dx, 0});
        EXPECT_EQ(tiny.listWidth, 320) << dx;
        EXPECT_EQ(tiny.previewWidth, 200) << dx;
    }

    // The preview's upper bound: a wide list column gives it the rest.
    OverlayGeometry wide = session(DragKind::resize(Edges::right()), {700, 1100, 9, 0, std::nullopt},
                                   true, Rect{0, 0, 3000, 900})
                               .geometry(Size{100, 0});
    EXPECT_EQ(wide.previewWidth, 1200);
    EXPECT_EQ(wide.listWidth, 720);
}

TEST(OverlayDragTest, HorizontalResizeWithoutThePreview) {
    OverlayGeometry stored{{}, 300.0, {}, {}};
    OverlayGeometry grown =
        session(DragKind::resize(Edges::right()), standard, false, Rect{0, 0, 1440, 900}, stored)
            .geometry(Size{200, 0});
    EXPECT_EQ(grown, (OverlayGeometry{720.0, 300.0, {}, {}}));
    OverlayGeometry narrowScreen =
        session(DragKind::resize(Edges::right()), standard, false, Rect{0, 0, 600, 900})
            .geometry(Size{200, 0});
    EXPECT_EQ(narrowScreen.listWidth, 420);
    OverlayGeometry shrunk =
        session(DragKind::resize(Edges::left()), standard, false).geometry(Size{200, 0});
    EXPECT_EQ(shrunk.listWidth, 320);
}

TEST(OverlayDragTest, VerticalResizeChangesWholeRowsAndFollowsThePointerLive) {
    struct Case {
        Edges edges;
        double dy;
        double liveHeight;
        std::int64_t rows;
    };
    const Case cases[] = {
        {Edges::bottom(), -56, 616, 11},
        {Edges::bottom(), -14, 532, 10},  // 9.5 rows round up
        {Edges::bottom(), 500, 280, 5},
        {Edges::top(), 28, 560, 10},
        {Edges::top() | Edges::bottom(), 28, 560, 10},  // top decides
        {Edges::bottom(), -1000, 728, 13},              // the screen's maximum
    };
    OverlayGeometry stored{400.0, {}, {}, -0.2};
    for (const auto& c : cases) {
        auto s = session(DragKind::resize(c.edges), standard, true, Rect{0, 0, 1440, 900}, stored);
        EXPECT_EQ(s.maximumRowCount(), 13);
        EXPECT_EQ(s.liveRowsHeight(Size{0, c.dy}), c.liveHeight) << c.dy;
        EXPECT_EQ(s.geometry(Size{0, c.dy}), (OverlayGeometry{400.0, {}, c.rows, -0.2})) << c.dy;
    }
    // A corner changes both halves.
    OverlayGeometry corner =
        session(DragKind::resize(Edges::right() | Edges::bottom()), standard).geometry(Size{50, -56});
    EXPECT_EQ(corner.rowCount, 11);
    EXPECT_TRUE(corner.listWidth && corner.previewWidth);
}

TEST(OverlayDragTest, LiveRowsHeightOnlyForVerticalResizes) {
    const Size t{40, -30};
    EXPECT_FALSE(session(DragKind::resize(Edges::left()), standard).liveRowsHeight(t));
    EXPECT_FALSE(session(DragKind::divider(), standard).liveRowsHeight(t));
    EXPECT_FALSE(session(DragKind::move(), standard).liveRowsHeight(t));
}

TEST(OverlayDragTest, MaximumRowCountStaysWithinBounds) {
    struct Case {
        Rect visible;
        bool preview;
        Density density;
        std::int64_t expected;
    };
    const Case cases[] = {
        {{0, 0, 1440, 900}, true, Density::comfortable, 13},
        {{0, 0, 1440, 900}, false, Density::comfortable, 12},
        {{0, 0, 1440, 900}, true, Density::compact, 17},
        {{0, 0, 1440, 3000}, true, Density::compact, 20},
        {{0, 0, 400, 300}, true, Density::comfortable, 5},
        {{0, 0, 400, 0}, true, Density::comfortable, 5},
        {{0, 0, 400, std::nan("")}, true, Density::comfortable, 5},
    };
    for (const auto& c : cases) {
        auto s = session(DragKind::move(), standard, c.preview, c.visible, {}, c.density);
        EXPECT_EQ(s.maximumRowCount(), c.expected);
    }
}

TEST(OverlayDragTest, MoveSnapsToTheCentreAndKeepsThePanelOnScreen) {
    struct Case {
        double dy;
        double offset;
    };
    // The panel is 588 high: the offset is held within -132 ... +132.
    const Case cases[] = {
        {15, 0},
        {-20, 0},
        {100, 100.0 / 900},
        {300, 132.0 / 900},
        {-21, -21.0 / 900},
        {-400, -132.0 / 900},
    };
    OverlayGeometry stored{500.0, {}, 9, {}};
    for (const auto& c : cases) {
        OverlayGeometry g = session(DragKind::move(), standard, true, Rect{0, 0, 1440, 900}, stored)
                                .geometry(Size{5, c.dy});
        EXPECT_EQ(g, (OverlayGeometry{500.0, {}, 9, c.offset})) << c.dy;
    }
    // The translation adds to the offset the drag started from.
    ResolvedOverlayGeometry raised = standard;
    raised.verticalOffset = 0.1;
    EXPECT_DOUBLE_EQ(*session(DragKind::move(), raised).geometry(Size{0, -50}).verticalOffset,
                     40.0 / 900);

    // A screen lower than the panel: the upper limit wins.
    OverlayGeometry cramped =
        session(DragKind::move(), standard, true, Rect{0, 0, 1440, 500}).geometry(Size{0, 100});
    EXPECT_DOUBLE_EQ(*cramped.verticalOffset, (500 - 24 - 294 - 250) / 500.0);

    // A display whose visible frame does not start at the origin.
    OverlayGeometry second =
        session(DragKind::move(), standard, true, Rect{1440, -300, 1920, 1080}).geometry(Size{0, 400});
    EXPECT_DOUBLE_EQ(*second.verticalOffset, (540 - 24 - 294) / 1080.0);
}

TEST(OverlayDragTest, ShortMovesAndFramesWithoutHeightKeepTheStoredGeometry) {
    EXPECT_EQ(session(DragKind::move(), standard).geometry(Size{1.2, 1.6}), OverlayGeometry{});
    OverlayGeometry stored{{}, {}, 7, {}};
    for (double height : {0.0, std::numeric_limits<double>::quiet_NaN()}) {
        OverlayGeometry g = session(DragKind::move(), standard, true, Rect{0, 0, 1440, height}, stored)
                                .geometry(Size{0, 200});
        EXPECT_EQ(g, stored) << height;
        EXPECT_TRUE(g.encoded());
    }
}

TEST(OverlayMoveGuidePathTest, BreaksTheCentreLinesAroundThePanel) {
    using Segment = OverlayMoveGuidePath::Segment;
    const Rect screen{0, 0, 1440, 900};
    const Rect visible{0, 0, 1440, 875};  // a bar at the top
    // A centred 972 x 588 panel.
    const Rect panel{234, 143.5, 972, 588};
    auto segments = OverlayMoveGuidePath::segments(screen, visible, panel);
    ASSERT_EQ(segments.size(), 4u);
    EXPECT_EQ(segments[0], (Segment{{720, 0}, {720, 131.5}}));
    EXPECT_EQ(segments[1], (Segment{{720, 743.5}, {720, 900}}));
    EXPECT_EQ(segments[2], (Segment{{0, 437.5}, {222, 437.5}}));
    EXPECT_EQ(segments[3], (Segment{{1218, 437.5}, {1440, 437.5}}));

    // A panel entirely beside the vertical line leaves it whole.
    auto beside = OverlayMoveGuidePath::segments(screen, visible, Rect{900, 300, 400, 300});
    ASSERT_EQ(beside.size(), 3u);
    EXPECT_EQ(beside[0], (Segment{{720, 0}, {720, 900}}));

    // A panel as high as the screen leaves only the horizontal line's parts.
    auto tall = OverlayMoveGuidePath::segments(screen, visible, Rect{234, -20, 972, 940});
    ASSERT_EQ(tall.size(), 2u);
    EXPECT_EQ(tall[0].start.y, tall[0].end.y);
    EXPECT_EQ(tall[1].start.y, tall[1].end.y);

    EXPECT_EQ(OverlayMoveGuidePath::opacity(true), 0.95);
    EXPECT_EQ(OverlayMoveGuidePath::opacity(false), 0.5);
}

TEST(OverlayMoveGuidePathTest, UsesTheGuideWindowsCoordinatesOnASecondScreen) {
    using Segment = OverlayMoveGuidePath::Segment;
    const Rect screen{1440, -180, 1920, 1080};
    const Rect visible{1440, -180, 1920, 1050};
    const Rect panel{1900, 200, 1000, 400};
    auto segments = OverlayMoveGuidePath::segments(screen, visible, panel);
    // x0 = 960 and y0 = 525 in the window; the gap runs 448..1472 by 368..792.
    ASSERT_EQ(segments.size(), 4u);
    EXPECT_EQ(segments[0], (Segment{{960, 0}, {960, 368}}));
    EXPECT_EQ(segments[1], (Segment{{960, 792}, {960, 1080}}));
    EXPECT_EQ(segments[2], (Segment{{0, 525}, {448, 525}}));
    EXPECT_EQ(segments[3], (Segment{{1472, 525}, {1920, 525}}));
}

}  // namespace
}  // namespace vorsett
