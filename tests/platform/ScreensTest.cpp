#include "platform/Screens.h"

#include <gtest/gtest.h>

namespace vorsett {
namespace {

struct ConversionCase {
    const char* name;
    Rect primaryTopDown;
    Rect topDown;
    Rect yUp;
};

TEST(ScreensTest, ConvertsAgainstThePrimaryScreensBottomLeft) {
    const Rect primary{0, 0, 1440, 900};
    const Rect offsetPrimary{200, -100, 1920, 1080};
    const ConversionCase cases[] = {
        {"primary itself", primary, primary, Rect{0, 0, 1440, 900}},
        {"above the primary", primary, Rect{0, -1080, 1920, 1080}, Rect{0, 900, 1920, 1080}},
        {"below the primary", primary, Rect{100, 900, 1280, 800}, Rect{100, -800, 1280, 800}},
        {"left of the primary, bottoms aligned", primary, Rect{-2560, -540, 2560, 1440},
         Rect{-2560, 0, 2560, 1440}},
        {"right of the primary, tops aligned", primary, Rect{1440, 0, 1024, 768},
         Rect{1440, 132, 1024, 768}},
        {"a visible frame less a top bar", primary, Rect{0, 25, 1440, 875}, Rect{0, 0, 1440, 875}},
        {"primary not at the top-down origin", offsetPrimary, offsetPrimary,
         Rect{0, 0, 1920, 1080}},
        {"left of an offset primary", offsetPrimary, Rect{-1080, -400, 1080, 1920},
         Rect{-1280, -540, 1080, 1920}},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(yUpFromTopDown(c.topDown, c.primaryTopDown), c.yUp);
        EXPECT_EQ(topDownFromYUp(c.yUp, c.primaryTopDown), c.topDown);
        // Corners agree with the rectangles: the top-down top-left corner is
        // the y-up top-left corner (minX, maxY).
        EXPECT_EQ(yUpFromTopDown(c.topDown.origin, c.primaryTopDown),
                  (Point{c.yUp.minX(), c.yUp.maxY()}));
        EXPECT_EQ(topDownFromYUp(Point{c.yUp.minX(), c.yUp.maxY()}, c.primaryTopDown),
                  c.topDown.origin);
    }
}

TEST(ScreensTest, NegativeSizesAreNormalised) {
    const Rect primary{0, 0, 1000, 800};
    // A rectangle given from its far corner covers the same points.
    EXPECT_EQ(yUpFromTopDown(Rect{100, 300, -100, -200}, primary), (Rect{0, 500, 100, 200}));
}

}  // namespace
}  // namespace vorsett
