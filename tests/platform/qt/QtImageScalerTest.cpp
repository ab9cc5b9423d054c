#include "platform/qt/QtImageScaler.h"

#include <gtest/gtest.h>

#include "platform/qt/QtTestApplication.h"

namespace vorsett {
namespace {

TEST(QtImageScalerTest, ShrinksToTheAskedSizeKeepingColours) {
    ensureQtApplication();
    QtImageScaler scaler;
    // Red up to just past the middle, blue after it.
    std::vector<std::uint32_t> pixels(2000 * 1000);
    for (int y = 0; y < 1000; ++y) {
        for (int x = 0; x < 2000; ++x) {
            pixels[static_cast<std::size_t>(y) * 2000 + x] = x < 1002 ? 0xFFFF0000u : 0xFF0000FFu;
        }
    }
    const Image source(2000, 1000, std::move(pixels));
    std::shared_ptr<const Image> reduced = scaler.scaled(source, 512, 256, 1);
    ASSERT_TRUE(reduced);
    EXPECT_EQ(reduced->pixelWidth(), 512);
    EXPECT_EQ(reduced->pixelHeight(), 256);
    EXPECT_EQ(reduced->scale(), 1);
    EXPECT_EQ(reduced->pixel(10, 128), 0xFFFF0000u);
    EXPECT_EQ(reduced->pixel(500, 128), 0xFF0000FFu);
    // The seam is a blend of both, not either colour.
    const std::uint32_t seam = reduced->pixel(256, 128);
    EXPECT_GT(seam & 0xFFu, 0u);
    EXPECT_GT((seam >> 16) & 0xFFu, 0u);
    EXPECT_NE(reduced->id(), source.id());
}

TEST(QtImageScalerTest, AnEmptyImageGivesNothingAndSizesAreAtLeastOne) {
    ensureQtApplication();
    QtImageScaler scaler;
    EXPECT_FALSE(scaler.scaled(Image(0, 0, {}), 4, 4, 1));
    const Image pixel(2, 2, {0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u});
    std::shared_ptr<const Image> tiny = scaler.scaled(pixel, 0, -3, 2);
    ASSERT_TRUE(tiny);
    EXPECT_EQ(tiny->pixelWidth(), 1);
    EXPECT_EQ(tiny->pixelHeight(), 1);
    EXPECT_EQ(tiny->scale(), 2);
    EXPECT_EQ(tiny->pixel(0, 0), 0xFF00FF00u);
}

}  // namespace
}  // namespace vorsett
