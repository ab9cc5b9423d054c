#include "platform/ImageScaling.h"

#include <gtest/gtest.h>

namespace vorsett {
namespace {

TEST(ImageScalingTest, AveragesPremultipliedPixels) {
    // Opaque white beside transparent: half-covered white, not grey.
    Image source(2, 1, {0xffffffffu, 0x00000000u});
    auto halved = scaledImage(source, 1, 1, 1);
    ASSERT_TRUE(halved);
    EXPECT_EQ(halved->pixel(0, 0), 0x80808080u);

    // Upscaling repeats pixels.
    Image checker(2, 2, {0xff0000ffu, 0xff00ff00u, 0xffff0000u, 0xff000000u});
    auto doubled = scaledImage(checker, 4, 4, 2);
    EXPECT_EQ(doubled->pixel(1, 1), 0xff0000ffu);
    EXPECT_EQ(doubled->pixel(3, 0), 0xff00ff00u);
    EXPECT_EQ(doubled->pixel(0, 3), 0xffff0000u);
    EXPECT_EQ(doubled->scale(), 2);

    // A non-integral ratio keeps a uniform image uniform.
    Image uniform(7, 5, std::vector<std::uint32_t>(35, 0xff204060u));
    auto odd = scaledImage(uniform, 3, 2, 1);
    for (std::uint32_t p : odd->pixels()) {
        EXPECT_EQ(p, 0xff204060u);
    }
    EXPECT_FALSE(scaledImage(Image(0, 0, {}), 4, 4, 1));
    EXPECT_EQ(scaledImage(uniform, 0, -3, 1)->pixelWidth(), 1);
}

}  // namespace
}  // namespace vorsett
