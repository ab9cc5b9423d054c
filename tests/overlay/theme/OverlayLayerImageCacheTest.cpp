#include "overlay/theme/OverlayLayerImageCache.h"

#include <gtest/gtest.h>

namespace vorsett {
namespace {

std::shared_ptr<const Image> solid(int side, std::uint32_t pixel = 0xff336699u) {
    return std::make_shared<const Image>(
        side, side, std::vector<std::uint32_t>(static_cast<std::size_t>(side) * side, pixel));
}

TEST(OverlayLayerImageCacheTest, RendersEachKeyOnceAndAgainAfterAPurge) {
    OverlayLayerImageCache cache;
    auto icon = solid(512);
    auto key = cache.key(*icon, 80, 80, "aqua", false);
    auto first = cache.bitmap(icon, key, Size{40, 40}, 2);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->pixelWidth(), 80);
    EXPECT_EQ(first->scale(), 2);
    EXPECT_EQ(first->pixel(10, 10), 0xff336699u);
    EXPECT_EQ(cache.totalCost(), 80 * 4 * 80);
    // A second view with the same inputs takes the cached bitmap.
    EXPECT_EQ(cache.bitmap(icon, cache.key(*icon, 80, 80, "aqua", false), Size{40, 40}, 2), first);

    // Another appearance is another bitmap.
    auto dark = cache.bitmap(icon, cache.key(*icon, 80, 80, "darkAqua", false), Size{40, 40}, 2);
    EXPECT_NE(dark, first);
    EXPECT_EQ(cache.entryCount(), 2u);

    cache.purge();
    EXPECT_EQ(cache.entryCount(), 0u);
    EXPECT_EQ(cache.generation(), 1);
    auto fresh = cache.key(*icon, 80, 80, "aqua", false);
    EXPECT_NE(fresh, key);
    EXPECT_NE(cache.bitmap(icon, fresh, Size{40, 40}, 2), first);
}

TEST(OverlayLayerImageCacheTest, ShowsReadyBitmapsWithoutRendering) {
    OverlayLayerImageCache cache;
    auto icon = solid(128);
    // 128 pixels serve a need of 80 as they are.
    EXPECT_EQ(cache.bitmap(icon, cache.key(*icon, 80, 80, "aqua", false), Size{40, 40}, 2), icon);
    // Preserving the bitmap shows it at any size.
    EXPECT_EQ(cache.bitmap(icon, cache.key(*icon, 20, 20, "aqua", true), Size{10, 10}, 2), icon);
    EXPECT_EQ(cache.entryCount(), 0u);
    // 128 pixels for a need of 200 must be rendered.
    auto big = cache.bitmap(icon, cache.key(*icon, 200, 200, "aqua", false), Size{100, 100}, 2);
    EXPECT_EQ(big->pixelWidth(), 200);
    EXPECT_EQ(cache.entryCount(), 1u);
}

TEST(OverlayLayerImageCacheTest, AnEntryServesOnlyTheImageItWasMadeFrom) {
    OverlayLayerImageCache cache;
    auto a = solid(512);
    auto b = solid(512, 0xff000000u);
    auto key = cache.key(*a, 64, 64, "aqua", false);
    auto fromA = cache.bitmap(a, key, Size{32, 32}, 2);
    // Another image under a stale key is rendered afresh, not served A's pixels.
    auto fromB = cache.bitmap(b, key, Size{32, 32}, 2);
    EXPECT_NE(fromB, fromA);
    EXPECT_EQ(fromB->pixel(0, 0), 0xff000000u);
}

// Its budget counts bitmaps: the large images they were drawn from stay the
// business of whoever holds them.
TEST(OverlayLayerImageCacheTest, KeepsNoSourceImageAlive) {
    OverlayLayerImageCache cache;
    auto preview = solid(512);
    std::weak_ptr<const Image> watched = preview;
    auto drawn = cache.bitmap(preview, cache.key(*preview, 64, 64, "aqua", false), Size{64, 64}, 1);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(cache.bitmap(preview, cache.key(*preview, 64, 64, "aqua", false), Size{64, 64}, 1),
              drawn);
    preview.reset();
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(cache.entryCount(), 1u);
}

TEST(OverlayLayerImageCacheTest, StaysWithinItsBounds) {
    OverlayLayerImageCache cache;
    auto icon = solid(600);
    for (int side = 1; side <= 140; ++side) {
        cache.bitmap(icon, cache.key(*icon, side, side, "aqua", false), Size{1, 1}, 1);
    }
    EXPECT_EQ(cache.entryCount(), 128u);
    // A 1100-pixel square costs 4.84 MB, more than the whole budget.
    cache.bitmap(icon, cache.key(*icon, 1100, 1100, "aqua", false), Size{1, 1}, 1);
    EXPECT_LE(cache.totalCost(), OverlayLayerImageCache::costLimit);
}

}  // namespace
}  // namespace vorsett
