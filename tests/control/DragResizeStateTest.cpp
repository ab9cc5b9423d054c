#include "control/DragResizeState.h"

#include <gtest/gtest.h>

#include "control/OverlayPlacement.h"
#include "support/RecordingPanelSurface.h"

namespace vorsett {
namespace {

using test::ManualDisplayLink;

OverlayDrag::Session dragSession(OverlayDrag::Kind kind) {
    OverlayDrag::Session session{
        kind,
        Density::compact,
        true,
        ResolvedOverlayGeometry::resolved(OverlayGeometry{}, Density::compact),
        OverlayGeometry{},
        Rect{0, 0, 1440, 875}};
    return session;
}

// Live values stand in for the stored geometry only while a drag or a
// settle runs; ending either drops them.
TEST(DragResizeStateTest, LiveValuesLastOnlyAsLongAsTheDragOrTheSettle) {
    DragResizeState state;
    EXPECT_FALSE(state.follow(Size{10, 10})) << "no drag to follow";
    EXPECT_FALSE(state.liveGeometry());

    state.begin(dragSession(OverlayDrag::Kind::move()));
    EXPECT_TRUE(state.isDragging());
    EXPECT_TRUE(state.isMoving());
    EXPECT_TRUE(state.follow(Size{0, 40}));
    EXPECT_TRUE(state.liveGeometry());
    state.end();
    EXPECT_FALSE(state.isDragging());
    EXPECT_FALSE(state.liveGeometry());
    EXPECT_FALSE(state.liveRowsHeight());

    auto link = std::make_shared<ManualDisplayLink>(nullptr);
    state.startSettle(link, 300, 396, 10);
    EXPECT_EQ(state.liveRowsHeight(), 300);
    EXPECT_EQ(state.settleFrame(10 + OverlayPlacement::rowsHeightSettleDuration / 2),
              DragResizeState::SettleStep::running);
    ASSERT_TRUE(state.liveRowsHeight());
    EXPECT_GT(*state.liveRowsHeight(), 300);
    EXPECT_LT(*state.liveRowsHeight(), 396);
    EXPECT_EQ(state.settleFrame(11), DragResizeState::SettleStep::finished);
    EXPECT_FALSE(state.liveRowsHeight());
    EXPECT_FALSE(link->isValid()) << "a finished settle stops its frames";
    EXPECT_EQ(state.settleFrame(12), DragResizeState::SettleStep::none);
}

TEST(DragResizeStateTest, ANewDragOrSettleStopsTheSettleBeforeIt) {
    DragResizeState state;
    auto first = std::make_shared<ManualDisplayLink>(nullptr);
    auto second = std::make_shared<ManualDisplayLink>(nullptr);
    state.startSettle(first, 300, 396, 0);
    state.startSettle(second, 200, 396, 0);
    EXPECT_FALSE(first->isValid());
    EXPECT_EQ(state.liveRowsHeight(), 200);
    state.begin(dragSession(OverlayDrag::Kind::divider()));
    EXPECT_FALSE(second->isValid());
    EXPECT_FALSE(state.liveRowsHeight());
    EXPECT_FALSE(state.isMoving());
}

}  // namespace
}  // namespace vorsett
