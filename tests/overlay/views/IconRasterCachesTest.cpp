#include "overlay/views/IconRasterCaches.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vorsett {
namespace {

// A premultiplied 0xAARRGGBB pixel of an opaque colour.
std::uint32_t opaque(int r, int g, int b) {
    return 0xFF000000u | static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 |
           static_cast<std::uint32_t>(b);
}

std::shared_ptr<const Image> filled(int width, int height, std::uint32_t pixel) {
    return std::make_shared<const Image>(
        width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width * height), pixel));
}

void expectColor(const Color& actual, const Color& expected, const char* why) {
    EXPECT_NEAR(actual.red, expected.red, 1e-9) << why;
    EXPECT_NEAR(actual.green, expected.green, 1e-9) << why;
    EXPECT_NEAR(actual.blue, expected.blue, 1e-9) << why;
    EXPECT_NEAR(actual.alpha, expected.alpha, 1e-9) << why;
}

TEST(GhostColorTest, TheAverageIgnoresTransparentPartsOfTheIcon) {
    const auto solid = filled(32, 32, opaque(200, 100, 50));
    // The same colour on the left half only: the transparent half must not
    // darken or dilute it.
    std::vector<std::uint32_t> half(32 * 32, 0);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 16; ++x) {
            half[static_cast<std::size_t>(y * 32 + x)] = opaque(200, 100, 50);
        }
    }
    const Image halfIcon(32, 32, std::move(half));
    const Color expected = Color::rgb8(200, 100, 50);
    expectColor(*averageIconColor(*solid).color, expected, "opaque icon");
    expectColor(*averageIconColor(halfIcon).color, expected, "half transparent icon");

    const auto clear = filled(16, 16, 0);
    EXPECT_TRUE(averageIconColor(*clear).hasPixels);
    EXPECT_FALSE(averageIconColor(*clear).color);
    EXPECT_FALSE(averageIconColor(Image(0, 0, {})).hasPixels);
}

TEST(GhostColorTest, CacheKeepsTransparentFallbacksButRetriesUnreadableImages) {
    GhostColorCache cache;
    const Color accent = Color::rgb8(0, 0, 255);
    const Color otherAccent = Color::rgb8(255, 0, 0);
    const auto clear = filled(8, 8, 0);
    expectColor(cache.color(*clear, accent), accent, "transparent icon takes the fallback");
    // A theme change later does not recolour it: the first fallback stays.
    expectColor(cache.color(*clear, otherAccent), accent, "the cached fallback is kept");

    const Image empty(0, 0, {});
    expectColor(cache.color(empty, accent), accent, "unreadable image takes the fallback");
    EXPECT_FALSE(cache.contains(empty.id()));

    // A new image with the same pixels is a new entry.
    const auto red = filled(8, 8, opaque(255, 0, 0));
    const auto sameRed = filled(8, 8, opaque(255, 0, 0));
    cache.color(*red, accent);
    EXPECT_TRUE(cache.contains(red->id()));
    EXPECT_FALSE(cache.contains(sameRed->id()));
    cache.color(*sameRed, accent);
    EXPECT_EQ(cache.entryCount(), 3u);
}

TEST(GhostColorTest, CacheHoldsAtMostSixtyFourColours) {
    GhostColorCache cache;
    std::vector<std::shared_ptr<const Image>> icons;
    for (int i = 0; i < 65; ++i) {
        icons.push_back(filled(2, 2, opaque(i, 0, 0)));
        cache.color(*icons.back(), Color::black());
    }
    EXPECT_EQ(cache.entryCount(), 64u);
    EXPECT_FALSE(cache.contains(icons.front()->id()));
    EXPECT_TRUE(cache.contains(icons.back()->id()));
}

TEST(GhostColorTest, DisplayedColourByAppearanceContrastAndEmphasis) {
    const Color nearBlack = Color::rgb8(10, 10, 12);
    const Color orange = Color::rgb8(240, 140, 20);
    const Color blueGrey{0.5019607843137255, 0.596078431372549, 0.7098039215686275, 1};
    struct Case {
        const char* why;
        Color base;
        bool emphasized, increaseContrast, dark;
        Color expected;
    };
    const Case cases[] = {
        {"dark, almost black icon", nearBlack, false, false, true, blueGrey.withAlpha(0.55)},
        {"dark, almost black, contrast", nearBlack, false, true, true, blueGrey.withAlpha(0.8)},
        {"light keeps an almost black icon", nearBlack, false, false, false,
         nearBlack.withAlpha(0.55)},
        {"dark keeps a bright icon", orange, false, false, true, orange.withAlpha(0.55)},
        {"emphasized with contrast is white", orange, true, true, false, Color::white(0.45)},
        {"emphasized without contrast is plain", orange, true, false, false,
         orange.withAlpha(0.55)},
    };
    for (const auto& c : cases) {
        expectColor(displayedGhostColor(c.base, c.emphasized, c.increaseContrast, c.dark),
                    c.expected, c.why);
    }
}

TEST(LargeIconRasterTest, PixelSidesOfTheEnlargedSeventyTwoPointIcon) {
    const double side = 72 * LargeIconRasterCache::iconEnlargement;
    EXPECT_EQ(LargeIconRasterCache::pixelSide(side, 2), 179);
    EXPECT_EQ(LargeIconRasterCache::pixelSide(side, 1), 89);
    EXPECT_EQ(LargeIconRasterCache::pixelSide(side, 3), 268);
    EXPECT_EQ(LargeIconRasterCache::pixelSide(NAN, 2), 0);
}

TEST(LargeIconRasterTest, RastersAreKeptPerImageSizeAndAppearance) {
    LargeIconRasterCache cache;
    const auto icon = filled(64, 64, opaque(0, 200, 0));
    const double side = 72 * LargeIconRasterCache::iconEnlargement;
    const auto light = cache.image(icon, side, 2, "aqua");
    ASSERT_TRUE(light);
    EXPECT_EQ(light->pixelWidth(), 179);
    EXPECT_EQ(light->pixelHeight(), 179);
    EXPECT_NEAR(light->size().width, side, 1e-9);
    EXPECT_EQ(cache.image(icon, side, 2, "aqua"), light) << "a second request is served cached";
    EXPECT_NE(cache.image(icon, side, 2, "darkAqua"), nullptr);
    EXPECT_EQ(cache.entryCount(), 2u) << "light and dark are two entries";

    EXPECT_EQ(cache.image(icon, 0.2, 2, "aqua"), nullptr) << "below one pixel";
    EXPECT_EQ(cache.image(std::make_shared<const Image>(0, 0, std::vector<std::uint32_t>{}), side,
                          2, "aqua"),
              nullptr);
    EXPECT_EQ(cache.entryCount(), 2u) << "failures are not cached";
}

TEST(LargeIconRasterTest, SeventeenthRasterEvictsTheLeastRecentlyUsed) {
    LargeIconRasterCache cache;
    std::vector<std::shared_ptr<const Image>> icons;
    for (int i = 0; i < 17; ++i) {
        icons.push_back(filled(4, 4, opaque(i, 0, 0)));
    }
    for (int i = 0; i < 16; ++i) {
        cache.image(icons[static_cast<std::size_t>(i)], 10, 1, "aqua");
    }
    // Using the first one again makes the second the least recently used.
    cache.image(icons[0], 10, 1, "aqua");
    cache.image(icons[16], 10, 1, "aqua");
    EXPECT_EQ(cache.entryCount(), 16u);
    EXPECT_TRUE(cache.contains({icons[0]->id(), 10, "aqua"}));
    EXPECT_FALSE(cache.contains({icons[1]->id(), 10, "aqua"}));
}

}  // namespace
}  // namespace vorsett
