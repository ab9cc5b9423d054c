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

TEST(ImageTest, AnOpaqueImageIsKeptWithoutItsAlphaChannelAndReadsTheSame) {
    auto opaque = std::make_shared<const Image>(
        3, 2,
        std::vector<std::uint32_t>{0xff102030u, 0xffffffffu, 0xff000000u, 0xff010203u, 0xffa0b0c0u,
                                   0xff7f0080u},
        2);
    auto packed = Image::withoutAlphaIfOpaque(opaque);
    ASSERT_TRUE(packed->isPackedRgb());
    EXPECT_NE(packed->id(), opaque->id()) << "caches key drawn images by identifier";
    EXPECT_EQ(packed->size(), opaque->size());
    EXPECT_EQ(packed->byteCount(), 3 * 2 * 3);
    EXPECT_EQ(opaque->byteCount(), 3 * 2 * 4);
    EXPECT_TRUE(packed->pixels().empty());
    EXPECT_EQ(packed->packedRgb().size(), 18u);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(packed->pixel(x, y), opaque->pixel(x, y)) << x << "," << y;
        }
    }
    EXPECT_EQ(packed->pixel(3, 0), 0u) << "outside the image";
    EXPECT_EQ(Image::withoutAlphaIfOpaque(packed), packed);

    // One pixel not fully opaque keeps the image as it is, as does no pixel.
    auto translucent =
        std::make_shared<const Image>(2, 1, std::vector<std::uint32_t>{0xffffffffu, 0xfe000000u});
    EXPECT_EQ(Image::withoutAlphaIfOpaque(translucent), translucent);
    auto empty = std::make_shared<const Image>(0, 0, std::vector<std::uint32_t>{});
    EXPECT_EQ(Image::withoutAlphaIfOpaque(empty), empty);
    EXPECT_EQ(Image::withoutAlphaIfOpaque(nullptr), nullptr);
}

}  // namespace
}  // namespace vorsett
