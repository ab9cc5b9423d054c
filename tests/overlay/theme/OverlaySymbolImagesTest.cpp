#include "overlay/theme/OverlaySymbolImages.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/Installed.h"
#include "platform/SymbolImageSource.h"

namespace vorsett {
namespace {

// Knows a fixed set of symbol names and counts what it is asked to draw.
class CountingSymbols : public SymbolImageSource {
  public:
    std::shared_ptr<const Image> symbolImage(const std::string& name, const Color&,
                                             std::optional<double> pointSize, double) override {
        ++requests;
        if (!known.count(name)) {
            return nullptr;
        }
        int side = static_cast<int>(pointSize.value_or(13));
        return std::make_shared<const Image>(side, side, std::vector<std::uint32_t>{});
    }

    std::set<std::string> known{"checkmark.circle", "eye.slash"};
    int requests = 0;
};

class OverlaySymbolImagesTest : public testing::Test {
  protected:
    void SetUp() override { OverlaySymbolImages::purge(); }
    void TearDown() override { OverlaySymbolImages::purge(); }

    std::shared_ptr<CountingSymbols> symbols_ = std::make_shared<CountingSymbols>();
    ScopedInstall<SymbolImageSource> install_{symbols_};
};

TEST_F(OverlaySymbolImagesTest, MakesEachDistinctImageOnce) {
    const Color green = Color::rgb8(20, 160, 60);
    auto first = OverlaySymbolImages::image("checkmark.circle", green, 12, FontWeight::semibold);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->pixelWidth(), 12);
    // The same components, however they were computed, share the entry.
    auto again = OverlaySymbolImages::image("checkmark.circle",
                                            Color{20 / 255.0, 160 / 255.0, 60 / 255.0, 1}, 12,
                                            FontWeight::semibold);
    EXPECT_EQ(again, first);
    EXPECT_EQ(symbols_->requests, 1);

    // Alpha, size, weight and name each make a new entry.
    OverlaySymbolImages::image("checkmark.circle", green.withAlpha(0.5), 12, FontWeight::semibold);
    OverlaySymbolImages::image("checkmark.circle", green, 14, FontWeight::semibold);
    OverlaySymbolImages::image("checkmark.circle", green, 12, FontWeight::regular);
    OverlaySymbolImages::image("eye.slash", green, 12, FontWeight::semibold);
    EXPECT_EQ(OverlaySymbolImages::entryCount(), 5u);
}

TEST_F(OverlaySymbolImagesTest, WithoutAPointSizeTheWeightStillSeparatesEntries) {
    auto regular =
        OverlaySymbolImages::image("eye.slash", Color::black(), std::nullopt, FontWeight::regular);
    auto bold =
        OverlaySymbolImages::image("eye.slash", Color::black(), std::nullopt, FontWeight::bold);
    ASSERT_TRUE(regular && bold);
    EXPECT_NE(regular, bold);
    EXPECT_EQ(OverlaySymbolImages::entryCount(), 2u);
    // A point size of the default value is not the same as none.
    OverlaySymbolImages::image("eye.slash", Color::black(), 13.0, FontWeight::regular);
    EXPECT_EQ(OverlaySymbolImages::entryCount(), 3u);
}

TEST_F(OverlaySymbolImagesTest, UnknownSymbolsAreNotRemembered) {
    EXPECT_FALSE(OverlaySymbolImages::image("no.such.symbol", Color::black()));
    EXPECT_FALSE(OverlaySymbolImages::image("no.such.symbol", Color::black()));
    EXPECT_EQ(symbols_->requests, 2);
    EXPECT_EQ(OverlaySymbolImages::entryCount(), 0u);
}

TEST_F(OverlaySymbolImagesTest, AFullCacheStartsOverAndPurgeEmptiesIt) {
    for (int i = 0; i < 128; ++i) {
        OverlaySymbolImages::image("eye.slash", Color::rgb8(i, 0, 0));
    }
    EXPECT_EQ(OverlaySymbolImages::entryCount(), 128u);
    auto last = OverlaySymbolImages::image("eye.slash", Color::rgb8(200, 0, 0));
    EXPECT_EQ(OverlaySymbolImages::entryCount(), 1u);
    EXPECT_EQ(OverlaySymbolImages::image("eye.slash", Color::rgb8(200, 0, 0)), last);

    OverlaySymbolImages::purge();
    EXPECT_EQ(OverlaySymbolImages::entryCount(), 0u);
    EXPECT_NE(OverlaySymbolImages::image("eye.slash", Color::rgb8(200, 0, 0)), last);
}

}  // namespace
}  // namespace vorsett
