#include "windows/ThemePreview.h"

#include <gtest/gtest.h>

#include "overlay/theme/OverlayAppearanceEnvironment.h"

namespace vorsett {
namespace themepreview_test {
namespace {

SystemColors systemColors() {
    SystemColors colors;
    colors.controlAccent = Color::rgb8(0, 122, 255);
    colors.separator = Color::rgb8(200, 200, 200);
    colors.windowBackground = Color::rgb8(236, 236, 236);
    colors.textBackground = Color::rgb8(255, 255, 255);
    return colors;
}

OverlayThemeTokens mist() {
    return OverlayThemeTokens::mist(OverlayAppearanceEnvironment{});
}

TEST(ThemePreviewTest, TheSelectedThemeHasAThickAccentFrame) {
    const auto selected = themePreviewShapes(mist(), systemColors(), true, false, false);
    const auto other = themePreviewShapes(mist(), systemColors(), false, false, false);
    EXPECT_EQ(selected[1].lineWidth, 3.0);
    EXPECT_EQ(selected[1].color, Color::rgb8(0, 122, 255));
    EXPECT_EQ(other[1].lineWidth, 1.0);
    EXPECT_EQ(other[1].color, Color::rgb8(200, 200, 200));
}

TEST(ThemePreviewTest, PreviewsWidenThePanelAndAddTheThumbnail) {
    const auto without = themePreviewShapes(mist(), systemColors(), false, false, false);
    const auto with = themePreviewShapes(mist(), systemColors(), false, true, false);
    EXPECT_EQ(without[2].rect, Rect(38, 14, 88, 76));
    EXPECT_EQ(with[2].rect, Rect(14, 14, 136, 76));
    EXPECT_EQ(with.back().rect, Rect(92, 40, 48, 32));
    EXPECT_EQ(with.back().color, Color::rgb8(255, 255, 255));
    // Without previews nothing is drawn right of the panel.
    for (const ThemePreviewShape& shape : without) {
        if (!shape.lineWidth && shape.rect.width() < 150) {
            EXPECT_LE(shape.rect.maxX(), 126);
        }
    }
}

TEST(ThemePreviewTest, DensityChoosesTheRows) {
    const auto count = [](const std::vector<ThemePreviewShape>& shapes) {
        int lines = 0;
        for (const ThemePreviewShape& shape : shapes) {
            lines += shape.rect.height() <= 4 ? 1 : 0;
        }
        return lines;
    };
    EXPECT_EQ(count(themePreviewShapes(mist(), systemColors(), false, false, false)), 6);
    // Comfortable: five rows of two lines each.
    EXPECT_EQ(count(themePreviewShapes(mist(), systemColors(), false, false, true)), 10);
}

}  // namespace
}  // namespace themepreview_test
}  // namespace vorsett
