#include "overlay/theme/OverlayImageRaster.h"

#include <gtest/gtest.h>

#include "overlay/theme/OverlayLayerImageCache.h"
#include "overlay/theme/OverlayPointerActivation.h"

namespace vorsett {
namespace {

using PixelSize = OverlayImageRaster::PixelSize;

TEST(OverlayImageRasterTest, ApplicationIconsAreEnlargedAboutTheCentre) {
    Rect frame = OverlayImageRaster::imageLayerFrame(Rect{0, 0, 32, 32}, true);
    EXPECT_NEAR(frame.width(), 39.767, 0.001);
    EXPECT_DOUBLE_EQ(frame.midX(), 16);
    EXPECT_DOUBLE_EQ(frame.midY(), 16);
    EXPECT_LT(frame.minX(), 0) << "reaches beyond the view";
    EXPECT_EQ(OverlayImageRaster::imageLayerFrame(Rect{0, 0, 32, 32}, false), (Rect{0, 0, 32, 32}));

    auto request = OverlayImageRaster::request(frame.size, Size{512, 512}, 2);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->pixelSize, (PixelSize{80, 80}));
}

TEST(OverlayImageRasterTest, FitsTheImageAndRoundsPixels) {
    auto wide = OverlayImageRaster::request(Size{100, 100}, Size{200, 50}, 1.5);
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->drawSize, (Size{100, 25}));
    EXPECT_EQ(wide->pixelSize, (PixelSize{150, 38})) << "37.5 rounds up";
    auto tiny = OverlayImageRaster::request(Size{0.1, 0.1}, Size{10, 10}, 1);
    EXPECT_EQ(tiny->pixelSize, (PixelSize{1, 1}));
    EXPECT_FALSE(OverlayImageRaster::request(Size{0, 10}, Size{10, 10}, 2));
    EXPECT_FALSE(OverlayImageRaster::request(Size{10, 10}, Size{10, 0}, 2));

    EXPECT_EQ(OverlayImageRaster::scale(3.0, 2.0, 1.0), 3);
    EXPECT_EQ(OverlayImageRaster::scale({}, 1.0, 2.0), 1);
    EXPECT_EQ(OverlayImageRaster::scale({}, {}, 1.5), 1.5);
    EXPECT_EQ(OverlayImageRaster::scale({}, {}, {}), 2);
    EXPECT_EQ(OverlayImageRaster::scale(0.5, {}, {}), 1);
}

TEST(OverlayImageRasterTest, PicksTheSmallestBitmapBetweenOnceAndTwiceTheNeed) {
    const std::vector<PixelSize> icons = {{64, 64}, {128, 128}, {512, 512}};
    EXPECT_EQ(OverlayImageRaster::suitableBitmap(icons, {80, 80}), 1u);
    EXPECT_EQ(OverlayImageRaster::suitableBitmap(icons, {300, 300}), 2u);
    EXPECT_FALSE(OverlayImageRaster::suitableBitmap(icons, {200, 200}));
    EXPECT_EQ(OverlayImageRaster::suitableBitmap({{128, 128}, {100, 100}, {100, 100}}, {64, 64}),
              1u);
    // Both directions must qualify.
    EXPECT_FALSE(OverlayImageRaster::suitableBitmap({{128, 40}}, {80, 80}));
}

TEST(OverlayPointerActivationTest, HoverCountsOnlyAfterTheFirstFourPoints) {
    OverlayPointerActivation activation;
    activation.reset(Point{100, 100});
    EXPECT_FALSE(activation.pointerMoved(Point{102, 102}));  // 2.83 pt
    EXPECT_FALSE(activation.isActive);
    EXPECT_TRUE(activation.pointerMoved(Point{104, 100}));  // exactly 4 pt
    EXPECT_TRUE(activation.pointerMoved(Point{100, 100})) << "stays active";
    activation.reset(Point{100, 100});
    EXPECT_FALSE(activation.isActive);
    EXPECT_FALSE(activation.pointerMoved(Point{101, 100}));
}

}  // namespace
}  // namespace vorsett
