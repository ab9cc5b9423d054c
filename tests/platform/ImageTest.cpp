#include "platform/Image.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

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

// An opaque image with the given rows, each a list of (colour, repeats).
std::shared_ptr<const Image> opaqueRows(
    int width, const std::vector<std::vector<std::pair<std::uint32_t, int>>>& rows) {
    std::vector<std::uint32_t> pixels;
    for (const auto& row : rows) {
        for (const auto& [colour, repeats] : row) {
            pixels.insert(pixels.end(), static_cast<std::size_t>(repeats), 0xff000000u | colour);
        }
    }
    return std::make_shared<const Image>(width, static_cast<int>(rows.size()), std::move(pixels),
                                         2);
}

void expectSamePixels(const Image& packed, const Image& opaque) {
    std::vector<std::uint32_t> row(static_cast<std::size_t>(opaque.pixelWidth()));
    for (int y = 0; y < opaque.pixelHeight(); ++y) {
        packed.unpackRow(y, row.data());
        for (int x = 0; x < opaque.pixelWidth(); ++x) {
            ASSERT_EQ(packed.pixel(x, y), opaque.pixel(x, y)) << x << "," << y;
            ASSERT_EQ(row[static_cast<std::size_t>(x)], opaque.pixel(x, y)) << x << "," << y;
        }
    }
}

TEST(ImageTest, AnOpaqueImageIsKeptPackedAndReadsTheSame) {
    struct Case {
        const char* what;
        int width;
        std::vector<std::vector<std::pair<std::uint32_t, int>>> rows;
    };
    // Every pixel of the next colour differs from its neighbours.
    std::vector<std::pair<std::uint32_t, int>> ramp;
    for (std::uint32_t i = 0; i < 300; ++i) {
        ramp.push_back({i * 0x010203u, 1});
    }
    const std::vector<Case> cases = {
        {"one pixel", 1, {{{0x102030, 1}}}},
        {"different pixels", 3, {{{0x102030, 1}, {0xffffff, 1}, {0, 1}}, {{1, 1}, {2, 1}, {3, 1}}}},
        {"runs beside single pixels", 7, {{{5, 1}, {7, 2}, {9, 1}, {11, 3}}}},
        {"a run longer than one span holds", 300, {{{0xabcdef, 300}}}},
        {"runs of 129 and 130 next to each other", 259, {{{1, 129}, {2, 130}}}},
        {"more different pixels than one span holds", 300, {ramp}},
        {"a single pixel between runs at the row's end", 5, {{{4, 2}, {6, 2}, {8, 1}}}},
        {"rows that continue each other's colour", 4, {{{1, 3}, {2, 1}}, {{2, 2}, {1, 2}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto opaque = opaqueRows(c.width, c.rows);
        auto packed = Image::withoutAlphaIfOpaque(opaque);
        ASSERT_TRUE(packed->isPackedRgb());
        EXPECT_NE(packed->id(), opaque->id()) << "caches key drawn images by identifier";
        EXPECT_EQ(packed->size(), opaque->size());
        EXPECT_TRUE(packed->pixels().empty());
        expectSamePixels(*packed, *opaque);
        EXPECT_EQ(packed->pixel(c.width, 0), 0u) << "outside the image";
        EXPECT_EQ(packed->pixel(0, -1), 0u) << "outside the image";
        EXPECT_EQ(Image::withoutAlphaIfOpaque(packed), packed);
    }
}

TEST(ImageTest, APackedImageCountsWhatItsRunsTake) {
    // A flat picture of 512 by 256 takes a few bytes a row, not 2 KiB of words.
    auto flat = opaqueRows(512, std::vector<std::vector<std::pair<std::uint32_t, int>>>(
                                    256, {{0x336699, 500}, {0xffffff, 12}}));
    EXPECT_EQ(flat->byteCount(), 512 * 256 * 4);
    auto packed = Image::withoutAlphaIfOpaque(flat);
    // 500 = 129 * 3 + 113, then 12: five runs of four bytes, and the row's start.
    EXPECT_EQ(packed->byteCount(), 256 * (5 * 4 + 4));

    // Pixels that all differ take one count byte per 128 of them besides their colours.
    std::vector<std::uint32_t> noise(256);
    for (std::size_t i = 0; i < noise.size(); ++i) {
        noise[i] = 0xff000000u | static_cast<std::uint32_t>(i * 0x010305u);
    }
    auto varied = Image::withoutAlphaIfOpaque(std::make_shared<const Image>(256, 1, noise));
    EXPECT_EQ(varied->byteCount(), 256 * 3 + 2 + 4);
}

TEST(ImageTest, AnImageThatIsNotOpaqueIsKeptAsItIs) {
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
