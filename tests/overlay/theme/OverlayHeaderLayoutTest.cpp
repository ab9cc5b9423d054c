#include "overlay/theme/OverlayHeaderLayout.h"

#include <gtest/gtest.h>

namespace vorsett {
namespace {

TEST(OverlayHeaderLayoutTest, RemainingWidthChargesOneSpacingPerItem) {
    struct Case {
        std::vector<double> widths;
        double available;
        double spacing;
        double expected;
    };
    const Case cases[] = {
        {{80, 60}, 300, 6, 148}, {{}, 120, 6, 120}, {{}, -5, 6, 0},
        {{50}, 100, 4, 46},      {{50}, 52, 4, 0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(OverlayHeaderLayout::remainingWidth(c.widths, c.available, c.spacing),
                         c.expected)
            << c.available;
    }
}

TEST(OverlayHeaderLayoutTest, RequiredWidthAddsTheFoldedChipOnlyWhenItStandsForStates) {
    struct Case {
        std::vector<double> widths;
        std::int64_t extraCount;
        double spacing;
        double extra;
        double expected;
    };
    const Case cases[] = {
        {{50, 40}, 2, 4, 30, 128}, {{50}, 0, 4, 30, 50},           {{}, 0, 4, 30, 0},
        {{}, 3, 4, 30, 34},        {{50, 40, 10}, 0, 4, 1e9, 108},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(
            OverlayHeaderLayout::requiredWidth(c.widths, c.extraCount, c.spacing, c.extra),
            c.expected);
    }
}

TEST(OverlayHeaderLayoutTest, SharesOneInstanceOfEachFont) {
    EXPECT_EQ(&OverlayHeaderLayout::subtitleFont(), &OverlayHeaderLayout::subtitleFont());
    EXPECT_EQ(OverlayHeaderLayout::subtitleFont(), Font::system(12.5));
    EXPECT_EQ(OverlayHeaderLayout::chipFont(), Font::system(11.5));
}

}  // namespace
}  // namespace vorsett
