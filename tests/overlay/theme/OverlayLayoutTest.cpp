#include "overlay/theme/OverlayLayout.h"

#include <gtest/gtest.h>

namespace vorsett {

void PrintTo(const Rect& r, std::ostream* os) {
    *os << "(" << r.origin.x << ", " << r.origin.y << ", " << r.size.width << ", " << r.size.height
        << ")";
}

namespace {

OverlayLayout layout(bool preview, bool rail = false,
                     ResolvedOverlayGeometry geometry = {420, 504, 9, 0, std::nullopt},
                     Density density = Density::comfortable) {
    OverlayLayout l;
    l.density = density;
    l.geometry = geometry;
    l.showsPreview = preview;
    l.showsRail = rail;
    return l;
}

TEST(OverlayLayoutTest, WorkedExampleWithThePreview) {
    OverlayLayout l = layout(true);
    EXPECT_EQ(l.panelSize(), (Size{972, 588}));
    EXPECT_EQ(l.listFrame(), (Rect{8, 60, 428, 528}));
    EXPECT_EQ(l.previewFrame(), (Rect{452, 68, 504, 504}));
    EXPECT_EQ(l.headerFrame(), (Rect{452, 60, 504, 80}));
    EXPECT_EQ(l.previewRegionFrame(), (Rect{460, 150, 496, 422}));
    // The sheet starts 8 pt right of the list, under the search bar, and
    // reaches the panel's right and bottom edges.
    EXPECT_EQ(l.sheetRegionFrame(), (Rect{444, 52, 528, 536}));

    // The rail narrows the list from the left only; nothing else moves.
    OverlayLayout railed = layout(true, true);
    EXPECT_EQ(railed.listFrame(), (Rect{72, 60, 364, 528}));
    EXPECT_EQ(railed.previewFrame(), l.previewFrame());
    EXPECT_EQ(railed.headerFrame(), l.headerFrame());
    EXPECT_EQ(railed.previewRegionFrame(), l.previewRegionFrame());
    EXPECT_EQ(railed.panelSize(), l.panelSize());
    EXPECT_EQ(railed.rowGeometry(), l.rowGeometry());
}

TEST(OverlayLayoutTest, WorkedExampleWithoutThePreview) {
    OverlayLayout l = layout(false);
    EXPECT_EQ(l.panelSize(), (Size{552, 680}));
    EXPECT_EQ(l.listFrame(), (Rect{8, 60, 536, 528}));
    EXPECT_EQ(l.previewFrame(), Rect{});
    EXPECT_EQ(l.previewRegionFrame(), Rect{});
    EXPECT_EQ(l.sheetRegionFrame(), Rect{});
    // The header is the band under the list, down to the panel's bottom.
    EXPECT_EQ(l.headerFrame(), (Rect{18, 588, 518, 92}));
    EXPECT_EQ(l.headerFrame().maxY(), l.panelSize().height);
}

TEST(OverlayLayoutTest, RowGeometry) {
    OverlayRowGeometry joined = layout(true).rowGeometry();
    EXPECT_EQ(joined.rowFrame, (Rect{8, 0, 428, 56}));
    EXPECT_EQ(joined.iconSlotFrame, (Rect{16, 0, 32, 56}));
    EXPECT_EQ(joined.iconFrame, (Rect{18, 14, 28, 28}));
    EXPECT_EQ(joined.textFrame, (Rect{58, 0, 366, 56}));
    EXPECT_EQ(joined.trailingFrame, (Rect{424, 0, 0, 56}));
    EXPECT_EQ(joined.selectionFrame, (Rect{8, 0, 436, 56}));
    EXPECT_EQ(joined.joinRadius, 10);
    EXPECT_EQ(joined.markFrame, (Rect{8, 17, 3, 22}));
    EXPECT_TRUE(joined.isJoined);

    OverlayRowGeometry plain =
        layout(false, false, {420, 504, 9, 0, std::nullopt}, Density::compact).rowGeometry();
    EXPECT_EQ(plain.rowFrame, (Rect{8, 0, 536, 44}));
    EXPECT_EQ(plain.iconFrame, (Rect{18, 8, 28, 28}));
    EXPECT_EQ(plain.selectionFrame, plain.rowFrame);
    EXPECT_EQ(plain.joinRadius, 0);
    EXPECT_EQ(plain.markFrame, (Rect{8, 11, 3, 22}));
    EXPECT_FALSE(plain.isJoined);

    // An unclamped list too narrow for text gives an empty text area.
    OverlayRowGeometry narrow = layout(true, false, {40, 504, 9, 0, std::nullopt}).rowGeometry();
    EXPECT_EQ(narrow.textFrame.size.width, 0);
}

TEST(OverlayLayoutTest, LiveRowsHeightReplacesWholeRowsEverywhere) {
    OverlayLayout live = layout(true, false, {420, 504, 17, 0, 300.0});
    EXPECT_EQ(live.panelSize().height, 384);
    EXPECT_EQ(live.listFrame().size.height, 324);
    EXPECT_EQ(live.previewFrame().size.height, 300);

    OverlayLayout bottomHeader = layout(false, false, {420, 504, 17, 0, 300.0});
    EXPECT_EQ(bottomHeader.headerFrame().minY(), 384);
}

TEST(OverlayLayoutTest, AShortPreviewColumnLeavesNoRoomForTheImage) {
    for (double rows : {82.0, 60.0, 0.0}) {
        OverlayLayout l = layout(true, false, {420, 504, 9, 0, rows});
        EXPECT_EQ(l.previewRegionFrame().size.height, 0) << rows;
    }
    EXPECT_GT(layout(true, false, {420, 504, 9, 0, 83.0}).previewRegionFrame().size.height, 0);
}

TEST(OverlayLayoutTest, ListContentHeightCountsHeadingsAndRows) {
    OverlayLayout l = layout(true, false, {420, 504, 9, 0, std::nullopt}, Density::compact);
    EXPECT_EQ(l.listContentHeight(), 0);

    l.listSections = {
        {SwitchTargetSectionKind::windowTabs(WindowIdentity{12, 40, std::nullopt}, "Docs"), 0, 4,
         std::nullopt, false},
        {SwitchTargetSectionKind::applications(), 4, 6, std::nullopt, false},
    };
    l.listRowCount = 10;
    EXPECT_EQ(l.listContentHeight(), 28 + 24 + 440);
}

TEST(OverlayLayoutTest, CarriedFieldsChangeNoFrame) {
    OverlayLayout a = layout(true);
    OverlayLayout b = a;
    b.searchVisible = true;
    b.listScrollOffset = 120;
    EXPECT_EQ(a.panelSize(), b.panelSize());
    EXPECT_EQ(a.listFrame(), b.listFrame());
    EXPECT_EQ(a.headerFrame(), b.headerFrame());
    EXPECT_EQ(a.previewRegionFrame(), b.previewRegionFrame());
    EXPECT_EQ(a.rowGeometry(), b.rowGeometry());
    for (const OverlayLayout& l : {a, layout(false), layout(true, true), layout(false, true)}) {
        EXPECT_EQ(l.listRegionFrame(), l.listFrame());
    }
}

}  // namespace
}  // namespace vorsett
