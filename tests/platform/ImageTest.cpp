#include "platform/Image.h"

#include <gtest/gtest.h>

namespace vorsett {
namespace {

TEST(ImageTest, HoldsSharedPixelsUnderAFreshIdentifier) {
    Image a(2, 2, {0xff000000u, 0xffffffffu, 0x80800000u, 0}, 2);
    Image b(2, 2, {});
    EXPECT_NE(a.id(), b.id());
    EXPECT_EQ(a.size(), (Size{1, 1}));
    EXPECT_EQ(a.pixel(1, 0), 0xffffffffu);
    EXPECT_EQ(a.pixel(0, 1), 0x80800000u);
    EXPECT_EQ(a.pixel(2, 0), 0u) << "outside the image";
    EXPECT_EQ(a.pixel(-1, 0), 0u);

    // Short pixel data is padded with transparent pixels.
    EXPECT_EQ(b.pixels().size(), 4u);
    EXPECT_EQ(b.pixel(1, 1), 0u);

    Image copy = a;
    EXPECT_EQ(copy.id(), a.id());
    EXPECT_EQ(&copy.pixels(), &a.pixels());
}

}  // namespace
}  // namespace vorsett
