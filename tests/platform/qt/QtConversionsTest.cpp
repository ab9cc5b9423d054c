#include "platform/qt/QtConversions.h"

#include <gtest/gtest.h>

#include "platform/qt/QtTestApplication.h"

namespace vorsett {
namespace {

TEST(QtConversionsTest, GeometryRoundTrips) {
    Rect r{10.5, -20, 300.25, 40};
    EXPECT_EQ(toQt(r), QRectF(10.5, -20, 300.25, 40));
    EXPECT_EQ(fromQt(toQt(r)), r);
    // A rectangle with a negative size is normalised on its way to Qt.
    EXPECT_EQ(toQt(Rect{100, 100, -50, -20}), QRectF(50, 80, 50, 20));
    EXPECT_EQ(fromQt(toQt(Point{1, 2})), (Point{1, 2}));
    EXPECT_EQ(fromQt(toQt(Size{3, 4})), (Size{3, 4}));
}

TEST(QtConversionsTest, ColoursKeepTheirComponents) {
    Color c = Color::rgb8(11, 26, 46, 0.55);
    QColor q = toQColor(c);
    EXPECT_EQ(q.red(), 11);
    EXPECT_EQ(q.blue(), 46);
    Color back = fromQColor(q);
    EXPECT_NEAR(back.red, c.red, 1.0 / 65535);
    EXPECT_NEAR(back.green, c.green, 1.0 / 65535);
    EXPECT_NEAR(back.alpha, 0.55, 1.0 / 65535);
    // 8-bit colours survive exactly.
    EXPECT_EQ(fromQColor(toQColor(Color::rgb8(200, 100, 50))), Color::rgb8(200, 100, 50));
    // Colours of other specs are converted to RGB.
    EXPECT_EQ(fromQColor(QColor::fromHsv(0, 255, 255)), Color::rgb8(255, 0, 0));
}

TEST(QtConversionsTest, ImagesRoundTripTheirPremultipliedPixels) {
    ensureQtApplication();
    Image image(3, 2, {0xff112233u, 0x80400000u, 0, 0x00000000u, 0xffffffffu, 0x40102030u}, 2);
    QImage q = toQImage(image);
    EXPECT_EQ(q.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(q.size(), QSize(3, 2));
    EXPECT_EQ(q.devicePixelRatio(), 2);
    EXPECT_EQ(q.pixel(0, 0), 0xff112233u);
    EXPECT_EQ(q.pixel(1, 0), 0x80400000u);
    // Read as a straight colour, the half-transparent pixel is half red.
    EXPECT_NEAR(q.pixelColor(1, 0).red(), 128, 1);
    EXPECT_EQ(q.pixelColor(1, 0).alpha(), 0x80);

    auto back = imageFromQImage(q);
    EXPECT_EQ(back->pixels(), image.pixels());
    EXPECT_EQ(back->scale(), 2);
    EXPECT_NE(back->id(), image.id());

    // A straight-alpha QImage is premultiplied on its way in.
    QImage straight(1, 1, QImage::Format_ARGB32);
    straight.setPixel(0, 0, qRgba(255, 0, 0, 128));
    EXPECT_EQ(imageFromQImage(straight)->pixel(0, 0), 0x80800000u);
}

TEST(QtConversionsTest, AnImageKeptWithoutAlphaDrawsAsOpaqueWords) {
    ensureQtApplication();
    auto opaque = std::make_shared<const Image>(
        2, 2, std::vector<std::uint32_t>{0xff112233u, 0xffffffffu, 0xff000000u, 0xff8090a0u}, 2);
    auto packed = Image::withoutAlphaIfOpaque(opaque);
    ASSERT_TRUE(packed->isPackedRgb());
    QImage q = toQImage(*packed);
    EXPECT_EQ(q.format(), QImage::Format_RGB32);
    EXPECT_EQ(q.size(), QSize(2, 2));
    EXPECT_EQ(q.devicePixelRatio(), 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) {
            EXPECT_EQ(q.pixel(x, y), opaque->pixel(x, y)) << x << "," << y;
        }
    }
    // Back in, it is an ordinary image with the same pixels.
    EXPECT_EQ(imageFromQImage(q)->pixels(), opaque->pixels());
}

}  // namespace
}  // namespace vorsett
