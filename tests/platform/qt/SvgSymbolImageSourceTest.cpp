#include "platform/qt/SvgSymbolImageSource.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QStringList>

#include "platform/qt/QtTestApplication.h"

namespace vorsett {
namespace {

// The pixel with the most coverage, as straight alpha and colour.
struct Coverage {
    int opaquePixels = 0;
    std::uint32_t strongest = 0;
};

Coverage coverage(const Image& image) {
    Coverage result;
    for (std::uint32_t pixel : image.pixels()) {
        if ((pixel >> 24) == 0xff) {
            ++result.opaquePixels;
        }
        if ((pixel >> 24) > (result.strongest >> 24)) {
            result.strongest = pixel;
        }
    }
    return result;
}

class SvgSymbolImageSourceTest : public testing::Test {
  protected:
    void SetUp() override { ensureQtApplication(); }
    SvgSymbolImageSource source_;
};

TEST_F(SvgSymbolImageSourceTest, DrawsEveryShippedSymbolInTheRequestedColour) {
    QDir directory(QString::fromStdString(SvgSymbolImageSource::defaultDirectory()));
    QStringList files = directory.entryList({"*.svg"}, QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& file : files) {
        std::string name = file.chopped(4).toStdString();
        SCOPED_TRACE(name);
        ASSERT_TRUE(SvgSymbolImageSource::isValidSymbolName(name));
        auto image = source_.symbolImage(name, Color::rgb8(20, 160, 60), std::nullopt, 0);
        ASSERT_TRUE(image);
        // The default size at a backing scale of 2.
        EXPECT_EQ(image->pixelWidth(), 26);
        EXPECT_EQ(image->size(), (Size{13, 13}));
        Coverage c = coverage(*image);
        EXPECT_GT(c.opaquePixels, 0);
        EXPECT_EQ(c.strongest, 0xff14a03cu);
    }
}

TEST_F(SvgSymbolImageSourceTest, SizesWeightsAndAlpha) {
    auto twelve = source_.symbolImage("checkmark.circle", Color::black(), 12, 0);
    ASSERT_TRUE(twelve);
    EXPECT_EQ(twelve->pixelWidth(), 24);
    auto bold = source_.symbolImage("checkmark.circle", Color::black(), 12, 0.4);
    auto light = source_.symbolImage("checkmark.circle", Color::black(), 12, -0.4);
    EXPECT_GT(coverage(*bold).opaquePixels, coverage(*twelve).opaquePixels);
    EXPECT_LT(coverage(*light).opaquePixels, coverage(*twelve).opaquePixels);

    // Without a point size the weight changes nothing.
    auto plain = source_.symbolImage("checkmark.circle", Color::black(), std::nullopt, 0);
    auto heavy = source_.symbolImage("checkmark.circle", Color::black(), std::nullopt, 0.62);
    EXPECT_EQ(plain->pixels(), heavy->pixels());

    // A half-transparent colour stays half transparent where the drawing is solid.
    auto half = source_.symbolImage("ellipsis", Color::white(0.5), 16, 0);
    EXPECT_EQ(coverage(*half).strongest >> 24, 128u);
}

TEST_F(SvgSymbolImageSourceTest, RefusesUnknownAndMalformedNames) {
    EXPECT_FALSE(source_.symbolImage("no.such.symbol", Color::black(), std::nullopt, 0));
    for (const char* name :
         {"", "../symbols/lock", "lock/..", ".lock", "lock.", "Lock", "a..b", "/etc/passwd"}) {
        EXPECT_FALSE(SvgSymbolImageSource::isValidSymbolName(name)) << name;
        EXPECT_FALSE(source_.symbolImage(name, Color::black(), std::nullopt, 0)) << name;
    }
    EXPECT_FALSE(source_.symbolImage("lock", Color::black(), 0.0, 0));
}

}  // namespace
}  // namespace vorsett
