#include "overlay/theme/MistControlStyle.h"

#include <gtest/gtest.h>

namespace vorsett {
namespace {

OverlayThemeTokens tokens(bool dark, bool contrast = false) {
    OverlayAppearanceEnvironment env;
    env.isDark = dark;
    env.increaseContrast = contrast;
    return OverlayThemeTokens::mist(env);
}

TEST(MistControlStyleTest, ButtonFillsFollowThePointerOnlyWhileEnabled) {
    const OverlayThemeTokens t = tokens(false);
    EXPECT_EQ(mistStateFill(t, true, false, false), t.controlFill);
    EXPECT_EQ(mistStateFill(t, true, false, true), t.controlHoverFill);
    EXPECT_EQ(mistStateFill(t, true, true, true), t.controlPressedFill);
    EXPECT_EQ(mistStateFill(t, false, true, true), t.controlFill);
    // Text colours follow the pointer whatever the enabled state.
    EXPECT_EQ(mistTextColors(t, false, true), t.controlHoverText);
    EXPECT_EQ(mistTextColors(t, true, false), t.controlPressedText);
    EXPECT_EQ(mistTextColors(t, false, false), t.controlText);
    EXPECT_EQ(mistControlAlpha(false), 0.45);
}

TEST(MistControlStyleTest, BadgesTintByStyleAndAppearance) {
    MistBadgeAppearance allowed = mistBadgeAppearance(tokens(false), MistBadgeStyle::allowed);
    EXPECT_EQ(allowed.background, Color::clear());
    EXPECT_TRUE(allowed.showsCheckmark);
    EXPECT_EQ(allowed.labelLeading, 16);
    EXPECT_EQ(allowed.labelColor, Color::rgb8(22, 115, 61));

    MistBadgeAppearance required = mistBadgeAppearance(tokens(true), MistBadgeStyle::required);
    EXPECT_FALSE(required.showsCheckmark);
    EXPECT_EQ(required.labelLeading, 7);
    EXPECT_EQ(required.labelColor, Color::rgb8(124, 184, 255));
    EXPECT_EQ(required.background, Color::rgb8(124, 184, 255, 0.16));
    EXPECT_EQ(mistBadgeAppearance(tokens(false), MistBadgeStyle::setupTip).background,
              Color::rgb8(36, 122, 121, 0.10));
    EXPECT_EQ(mistBadgeStyleColor(MistBadgeStyle::optional, true), Color::rgb8(192, 164, 237));
}

TEST(MistControlStyleTest, SwitchTrackAndKnob) {
    const Rect bounds{0, 0, 32, 18};
    const OverlayThemeTokens t = tokens(false);
    MistSwitchDrawing off = mistSwitchDrawing(bounds, false, t);
    EXPECT_EQ(off.trackRadius, 9);
    EXPECT_EQ(off.trackFill, t.controlPressedFill);
    EXPECT_EQ(off.trackStroke, t.hairline);
    EXPECT_EQ(off.knob, (Rect{2, 2, 14, 14}));

    MistSwitchDrawing on = mistSwitchDrawing(bounds, true, t);
    EXPECT_EQ(on.trackFill, t.accentText);
    EXPECT_FALSE(on.trackStroke) << "no outline when on without a border width";
    EXPECT_EQ(on.knob, (Rect{16, 2, 14, 14}));

    // With increased contrast the mist border width is 1: always outlined.
    const OverlayThemeTokens c = tokens(false, true);
    EXPECT_EQ(mistSwitchDrawing(bounds, true, c).trackStroke, c.outline);
}

}  // namespace
}  // namespace vorsett
