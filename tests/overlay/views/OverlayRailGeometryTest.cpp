#include "overlay/views/OverlayRailGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "overlay/theme/ColorArithmetic.h"

namespace vorsett {
namespace {

using OverlayRailSlot = OverlayRailSnapshot::Slot;

TEST(OverlayRailGeometryTest, FallbackSlotsAndSnapshotSlots) {
    // Without a snapshot: 44 pt apart from y = 8, icons centred in the column
    // from x 16 to 48, the button from x 8 to 56 in a 64 pt rail.
    const auto first = rail::buttonFrames(std::nullopt, 0, false, 64);
    EXPECT_EQ(first.rowFrame, (Rect{0, 8, 64, 44}));
    EXPECT_EQ(first.iconFrame, (Rect{20, 18, 24, 24}));
    EXPECT_EQ(first.buttonFrame, (Rect{8, 8, 48, 44}));
    const auto current = rail::buttonFrames(std::nullopt, 2, true, 64);
    EXPECT_EQ(current.rowFrame, (Rect{0, 96, 64, 44}));
    EXPECT_EQ(current.iconFrame, (Rect{18, 104, 28, 28}));
    EXPECT_EQ(current.buttonFrame, (Rect{8, 96, 48, 44}));

    // With a slot, the row's frames as the list had them, whatever is current.
    const OverlayRailSlot slot{SwitchTargetIdentity::forApplication("/A.app"),
                               Rect{10, -40, 300, 56}, Rect{20, -26, 28, 28}, std::nullopt,
                               std::nullopt};
    const auto placed = rail::buttonFrames(slot, 0, false, 64);
    EXPECT_EQ(placed.iconFrame, slot.iconFrame);
    EXPECT_EQ(placed.buttonFrame, (Rect{10, -40, 48, 56}));
    EXPECT_EQ(rail::iconSide(slot, false), 28);
    EXPECT_EQ(rail::iconSide(std::nullopt, false), 24);

    EXPECT_EQ(rail::contentHeight(std::nullopt, 5), 44 * 5 + 16);
    EXPECT_EQ(rail::contentHeight(OverlayRailSnapshot{{}, 0, 632}, 5), 632);
    EXPECT_EQ(rail::buttonFrames(std::nullopt, 0, false, 10).buttonFrame.width(), 0)
        << "a rail narrower than the inset gives empty buttons";
}

TEST(OverlayRailGeometryTest, ScrollRules) {
    // Ten fallback buttons in a 200 pt rail: content 456 pt.
    auto input = [](double offset, std::int64_t current) {
        rail::ScrollInput in;
        in.keepsCurrentTargetVisible = true;
        in.currentIndex = current;
        in.buttonCount = 10;
        in.currentButtonFrame = rail::buttonFrames(std::nullopt, current, true, 64).buttonFrame;
        in.visibleRect = Rect{0, offset, 64, 200};
        in.railHeight = 200;
        in.contentHeight = 456;
        return in;
    };
    struct Case {
        const char* why;
        rail::ScrollInput input;
        rail::ScrollDecision expected;
    };
    std::vector<Case> cases;
    {
        auto in = input(0, 9);
        in.appliesInitialScrollOffset = true;
        in.snapshotOffset = 120;
        cases.push_back({"a new snapshot scrolls to its offset", in, {120, true}});
    }
    {
        auto in = input(0, 9);
        in.snapshotOffset = 120;
        cases.push_back({"a stored snapshot never scrolls, even off screen", in, {}});
    }
    {
        auto in = input(0, 9);
        in.keepsCurrentTargetVisible = false;
        cases.push_back({"nothing asked and no resize", in, {}});
        in.sizeChanged = true;
        cases.push_back({"a resize centres the current button", in, {256, false}});
    }
    {
        auto in = input(0, 9);
        in.currentIndex.reset();
        cases.push_back({"no current button", in, {}});
        in.currentIndex = 10;
        cases.push_back({"a current index past the buttons", in, {}});
    }
    // Button 2 spans y 96..140; the comfortable part of 0..200 is 44..156.
    cases.push_back({"inside the comfortable part", input(0, 2), {}});
    cases.push_back({"within 44 pt of the bottom edge: centred", input(0, 3), {62, false}});
    cases.push_back({"centring is never above the top", input(150, 0), {0, false}});
    cases.push_back({"nor beyond the end of the content", input(0, 9), {256, false}});
    {
        auto in = input(0, 9);
        in.contentHeight = 180;
        cases.push_back({"content shorter than the rail never scrolls", in, {}});
    }
    for (const auto& c : cases) {
        EXPECT_EQ(rail::scrollDecision(c.input), c.expected) << c.why;
    }

    EXPECT_EQ(rail::scrolledOffset(100, 30, 200, 456), 70);
    EXPECT_EQ(rail::scrolledOffset(10, 30, 200, 456), 0);
    EXPECT_EQ(rail::scrolledOffset(250, -30, 200, 456), 256);
    EXPECT_EQ(rail::scrolledOffset(0, -30, 200, 150), 0) << "short content does not move";
}

TEST(OverlayRailGeometryTest, OverflowCues) {
    // Buttons 44 pt tall from y = 8; the rail is 64 x 200, the document 456.
    std::vector<rail::CueButton> buttons;
    for (int i = 0; i < 10; ++i) {
        buttons.push_back({Rect{8, 8 + 44.0 * i, 48, 44}, false});
    }
    struct Case {
        const char* why;
        double offset;
        rail::OverflowCues expected;
    };
    const Case cases[] = {
        // At the top nothing lies above; 200 cuts button 4 (184..228) 16 pt in.
        {"at the top", 0, {{{0, 0, 63, 1}, false}, {{0, 184, 63, 16}, true}}},
        {"half a point down still counts as the top",
         0.5,
         {{{0, 0, 63, 1}, false}, {{0, 183.5, 63, 16.5}, true}}},
        // 10 cuts button 0 (8..52): 42 pt of it show.
        {"scrolled a little", 10, {{{0, 0, 63, 42}, true}, {{0, 174, 63, 26}, true}}},
        // 256..456: the last button ends at 448, nothing is cut at the bottom.
        {"at the end", 256, {{{0, 0, 63, 16}, true}, {{0, 199, 63, 1}, false}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rail::overflowCues(buttons, Rect{0, c.offset, 64, 200}, 64, 200, 456), c.expected)
            << c.why;
    }
    // A hidden button never sizes a cue.
    buttons[0].isHidden = true;
    EXPECT_EQ(rail::overflowCues(buttons, Rect{0, 10, 64, 200}, 64, 200, 456).top,
              (rail::Cue{{0, 0, 63, 1}, true}));
    // A cut part taller than the rail is limited to the rail.
    const std::vector<rail::CueButton> tall{{Rect{8, 0, 48, 1000}, false}};
    EXPECT_EQ(rail::overflowCues(tall, Rect{0, 300, 64, 200}, 64, 200, 1000).top.frame.height(),
              200);
}

TEST(OverlayRailGeometryTest, TheTabJoinsTheVisibleCurrentButtonToTheList) {
    std::vector<rail::CueButton> buttons{
        {Rect{8, 8, 48, 44}, false}, {Rect{8, 52, 48, 44}, true}, {Rect{8, 96, 48, 44}, false}};
    const Rect bounds{0, 0, 64, 200};
    EXPECT_EQ(rail::tabFrame(true, 2, buttons, 30, bounds), (Rect{8, 66, 56, 44}))
        << "from the button's left edge to the rail's right edge, scrolled";
    EXPECT_FALSE(rail::tabFrame(false, 2, buttons, 0, bounds)) << "not joined";
    EXPECT_FALSE(rail::tabFrame(true, 1, buttons, 0, bounds)) << "a hidden button";
    EXPECT_FALSE(rail::tabFrame(true, 3, buttons, 0, bounds)) << "past the buttons";
    EXPECT_FALSE(rail::tabFrame(true, std::nullopt, buttons, 0, bounds)) << "no current button";
}

TEST(OverlayRailGeometryTest, TabPathFlares) {
    using Kind = OverlayPath::Element::Kind;
    const Rect bounds{0, 0, 64, 200};
    struct Case {
        const char* why;
        Rect tab;
        double topFlare;
        double bottomFlare;
    };
    const Case cases[] = {
        {"well inside", Rect{8, 60, 56, 44}, 10, 10},
        {"on the top edge", Rect{8, 0, 56, 44}, 0, 10},
        {"4 pt above the bottom edge", Rect{8, 152, 56, 44}, 10, 4},
        {"reaching above the rail", Rect{8, -10, 56, 44}, 0, 0},
        {"reaching below the rail", Rect{8, 170, 56, 44}, 0, 0},
    };
    for (const auto& c : cases) {
        const OverlayPath path = rail::railTabPath(c.tab, bounds);
        const auto& elements = path.elements();
        ASSERT_FALSE(elements.empty()) << c.why;
        EXPECT_TRUE(path.isClosed()) << c.why;
        // It starts on the rail's right edge, above the tab by the top flare.
        EXPECT_EQ(elements.front().kind, Kind::move) << c.why;
        EXPECT_EQ(elements.front().point, (Point{64, c.tab.minY() - c.topFlare})) << c.why;
        // The last drawn point lies on the right edge below the tab by the
        // bottom flare.
        const auto& last = elements[elements.size() - 2];
        EXPECT_EQ(last.point, (Point{64, c.tab.maxY() + c.bottomFlare})) << c.why;
        const Rect extent = path.controlPointBounds();
        EXPECT_EQ(extent.minX(), c.tab.minX()) << "rounded on the left: " << c.why;
        EXPECT_EQ(extent.maxX(), 64) << c.why;
        int curves = 0;
        for (const auto& element : elements) {
            curves += element.kind == Kind::curve ? 1 : 0;
        }
        EXPECT_EQ(curves, 2 + (c.topFlare > 0 ? 1 : 0) + (c.bottomFlare > 0 ? 1 : 0)) << c.why;
    }
}

TEST(OverlayRailGeometryTest, PartsOfAButton) {
    struct Case {
        double side;
        double badge;
    };
    // 0.62 x side to the nearest whole number, halves away from zero.
    for (const Case& c : {Case{24, 15}, Case{28, 17}, Case{25, 16}, Case{20, 12}}) {
        EXPECT_EQ(rail::badgeSide(c.side), c.badge) << c.side;
    }
    const Rect icon{12, 8, 24, 24};
    const auto profile = rail::buttonParts(icon, false);
    EXPECT_EQ(profile.ghostFrame, (Rect{24 - 0.36 * 24, 6, 0.72 * 24, 0.72 * 24}));
    EXPECT_EQ(profile.markFrame, (Rect{5, 1, 38, 38}));
    EXPECT_EQ(profile.badgeFrame, (Rect{24, 20, 15, 15})) << "3 pt over the lower right corner";
    EXPECT_EQ(profile.badgeCornerRadius, 7.5) << "a profile badge is a circle";
    EXPECT_NEAR(profile.badgeImageFrame.minX(), 2.1, 1e-9);
    EXPECT_NEAR(profile.badgeImageFrame.width(), 15 - 4.2, 1e-9);
    EXPECT_EQ(profile.badgeImageCornerRadius, 0);

    const auto workspace = rail::buttonParts(icon, true);
    EXPECT_NEAR(workspace.badgeCornerRadius, 0.22 * 15, 1e-9);
    EXPECT_EQ(workspace.badgeImageFrame, (Rect{1, 1, 13, 13}));
    EXPECT_NEAR(workspace.badgeImageCornerRadius, 0.22 * 15 - 1, 1e-9);
}

TEST(OverlayRailGeometryTest, GhostColours) {
    const Color nearBlack = Color::rgb8(10, 10, 10);
    const Color blue = Color::rgb8(40, 110, 220);
    ASSERT_LT(relativeLuminance(nearBlack), 0.08);
    ASSERT_GT(relativeLuminance(blue), 0.08);
    const Color lifted = Color::rgb8(128, 152, 181);
    struct Case {
        const char* why;
        Color base;
        bool dark;
        bool contrast;
        Color expected;
    };
    const Case cases[] = {
        {"a dark colour in the dark appearance is lifted", nearBlack, true, false,
         lifted.withAlpha(0.55)},
        {"a dark colour in the light appearance stays", nearBlack, false, false,
         nearBlack.withAlpha(0.55)},
        {"a light enough colour stays", blue, true, false, blue.withAlpha(0.55)},
        {"increase contrast makes it denser", blue, false, true, blue.withAlpha(0.8)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rail::ghostColor(c.base, c.dark, c.contrast), c.expected) << c.why;
    }
    // Just at the limit the colour is kept; just below it is lifted.
    const double atLimit = 1.055 * std::pow(0.08, 1 / 2.4) - 0.055;
    const Color justAbove{atLimit + 1e-9, atLimit + 1e-9, atLimit + 1e-9, 1};
    const Color justBelow{atLimit - 1e-6, atLimit - 1e-6, atLimit - 1e-6, 1};
    EXPECT_EQ(rail::ghostColor(justAbove, true, false), justAbove.withAlpha(0.55));
    EXPECT_EQ(rail::ghostColor(justBelow, true, false), lifted.withAlpha(0.55));
}

}  // namespace
}  // namespace vorsett
