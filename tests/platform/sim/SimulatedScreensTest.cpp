#include "platform/sim/SimulatedScreens.h"

#include <gtest/gtest.h>

namespace vorsett {
namespace {

TEST(SimulatedScreensTest, MainScreenFollowsTheChosenIndex) {
    SimulatedScreens screens;
    EXPECT_TRUE(screens.screens().empty());
    EXPECT_FALSE(screens.mainScreen());

    Screen primary = SimulatedScreens::screen(Rect{0, 0, 1440, 900}, 25, 2);
    EXPECT_EQ(primary.visibleFrame, (Rect{0, 0, 1440, 875}));
    Screen side = SimulatedScreens::screen(Rect{1440, 0, 1920, 1080});
    screens.setScreens({primary, side});
    EXPECT_EQ(screens.mainScreen(), primary);
    screens.setMainScreenIndex(1);
    EXPECT_EQ(screens.mainScreen(), side);
    screens.setMainScreenIndex(7);
    EXPECT_EQ(screens.mainScreen(), primary);
}

}  // namespace
}  // namespace vorsett
