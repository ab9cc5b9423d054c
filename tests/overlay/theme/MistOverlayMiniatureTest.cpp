#include "overlay/theme/MistOverlayMiniature.h"

#include <gtest/gtest.h>

#include "overlay/theme/MistControlStyle.h"

namespace vorsett {
namespace {

OverlayThemeTokens mist(bool dark) {
    OverlayAppearanceEnvironment env;
    env.isDark = dark;
    return OverlayThemeTokens::mist(env);
}

bool hasFill(const MistOverlayMiniature& m, Rect rect, Color color) {
    for (const auto& fill : m.fills) {
        if (fill.rect == rect && fill.color == color) {
            return true;
        }
    }
    return false;
}

TEST(MistOverlayMiniatureTest, FollowsTheAppearance) {
    MistOverlayMiniature dark = MistOverlayMiniature::drawing(mist(true));
    EXPECT_EQ(dark.shadowColor, Color::black());
    EXPECT_EQ(dark.shadowOpacity, 0.5);
    EXPECT_TRUE(hasFill(dark, Rect{133, 56, 110, 91}, Color::rgb8(34, 52, 79)));
    EXPECT_EQ(dark.outlineColor, Color::white(0.12));

    OverlayThemeTokens lightTokens = mist(false);
    MistOverlayMiniature light = MistOverlayMiniature::drawing(lightTokens);
    EXPECT_EQ(light.shadowColor, Color::rgb8(27, 106, 216));
    EXPECT_EQ(light.shadowOpacity, 0.25);
    EXPECT_TRUE(hasFill(light, Rect{133, 56, 110, 91}, Color::white()));
    EXPECT_EQ(light.panel, (Rect{0.5, 0.5, 251, 155}));

    // The selected second row is lifted onto the sheet and joins the preview.
    EXPECT_TRUE(hasFill(light, Rect{7, 54, 117, 19}, lightTokens.sheet));
    EXPECT_TRUE(hasFill(light, Rect{118, 54, 6, 19}, lightTokens.sheet));
    EXPECT_TRUE(hasFill(light, Rect{14, 57.5, 12, 12}, Color::rgb8(28, 140, 245)));
    EXPECT_TRUE(hasFill(light, Rect{32, 62, 46, 4}, lightTokens.primaryText));
    EXPECT_TRUE(hasFill(light, Rect{107, 62, 9, 4}, lightTokens.accentText));
    // Other rows are dimmed.
    EXPECT_TRUE(hasFill(light, Rect{30, 42, 54, 4}, lightTokens.secondaryText.withAlpha(0.5)));
    EXPECT_TRUE(hasFill(light, Rect{14, 138.5, 10, 10}, Color::rgb8(142, 108, 201)));
}

TEST(MistStepAppearanceTest, OnlyALiftedStepStandsOut) {
    OverlayThemeTokens light = mist(false);
    MistStepAppearance resting = mistStepAppearance(light, false, MistBadgeStyle::required);
    EXPECT_EQ(resting.background, Color::clear());
    EXPECT_EQ(resting.borderWidth, 0);
    EXPECT_EQ(resting.shadowOpacity, 0);
    EXPECT_EQ(resting.tileColor, Color::rgb8(21, 88, 176, 0.10));
    EXPECT_EQ(resting.descriptionColor, light.secondaryText);

    MistStepAppearance lifted = mistStepAppearance(light, true, MistBadgeStyle::required);
    EXPECT_EQ(lifted.background, light.sheet);
    EXPECT_EQ(lifted.shadowColor, Color::rgb8(27, 106, 216));
    EXPECT_EQ(lifted.shadowOpacity, 0.2);
    EXPECT_EQ(lifted.shadowOffset, (Size{0, -1}));

    // Tokens without a lift shadow: sheet and border, but no shadow.
    OverlayThemeTokens plain = light;
    plain.liftShadow.reset();
    plain.controlBorderWidth = 1;
    MistStepAppearance flat = mistStepAppearance(plain, true, MistBadgeStyle::allowed);
    EXPECT_EQ(flat.shadowOpacity, 0);
    EXPECT_EQ(flat.background, plain.sheet);
    EXPECT_EQ(flat.borderWidth, 1);

    MistStepAppearance dark = mistStepAppearance(mist(true), false, MistBadgeStyle::setupTip);
    EXPECT_EQ(dark.tileColor, Color::rgb8(122, 215, 211, 0.12));
}

}  // namespace
}  // namespace vorsett
