#include "overlay/views/ui/SoftShadow.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <tuple>
#include <vector>

#include "platform/qt/QtTestApplication.h"

namespace vorsett {
namespace {

// The alpha of a straight edge's shadow `distance` outside the edge (inside
// for negative distances): a Gaussian of standard deviation radius / 2
// integrated across the edge.
double edgeAlpha(double distance, double radius) {
    const double sigma = radius / 2;
    return 0.5 * std::erfc(distance / (sigma * std::sqrt(2.0)));
}

class SoftShadowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ensureQtApplication();
        SoftShadow::purge();
    }
    void TearDown() override { SoftShadow::purge(); }

    // Paints the shadow of `rect` (points) on a transparent canvas of
    // 320 x 320 points at `scale` pixels per point.
    static QImage paint(const Rect& rect, double scale, double cornerRadius = 12, double radius = 8,
                        Size offset = Size{0, 1}, Color color = Color::black()) {
        const int side = static_cast<int>(320 * scale);
        QImage canvas(side, side, QImage::Format_ARGB32_Premultiplied);
        canvas.setDevicePixelRatio(scale);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        paintSoftShadow(painter, rect, cornerRadius, color, radius, offset);
        return canvas;
    }

    // The alpha (0 to 1) of the pixel holding point (x, y).
    static double alphaAt(const QImage& image, double x, double y) {
        const double scale = image.devicePixelRatio();
        return qAlpha(image.pixel(static_cast<int>(std::floor(x * scale)),
                                  static_cast<int>(std::floor(y * scale)))) /
               255.0;
    }
};

// The shadow is a blur, not a rim: half its alpha on the (offset) edge,
// falling smoothly outwards and gone one radius out. Checked across the
// top and bottom edges, at one and two pixels per point.
TEST_F(SoftShadowTest, FallsOffLikeAGaussianBlurOfTheGivenRadius) {
    const Rect rect{60, 60, 200, 160};
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        const QImage image = paint(rect, scale);
        const double pixel = 1 / scale;
        // The shadow sits 1 point lower than the rectangle.
        const double top = rect.minY() + 1;
        const double bottom = rect.maxY() + 1;
        double previous = 1;
        for (double distance = -6; distance <= 12; distance += pixel) {
            SCOPED_TRACE(distance);
            // Sampled at pixel centres, `distance` from each edge outwards.
            const double above = alphaAt(image, rect.midX(), top - distance - pixel / 2);
            const double below = alphaAt(image, rect.midX(), bottom + distance + pixel / 2);
            const double expected = edgeAlpha(distance + pixel / 2, 8);
            EXPECT_NEAR(above, expected, 0.03);
            EXPECT_NEAR(below, expected, 0.03) << "the same fall-off below, 1 point lower";
            EXPECT_LE(above, previous + 1e-9) << "never brighter further in";
            EXPECT_LT(previous - above, 0.12 * pixel) << "no hard step";
            previous = above;
            if (distance >= 8) {
                EXPECT_EQ(above, 0) << "nothing beyond the radius";
            }
        }
        EXPECT_EQ(alphaAt(image, rect.midX(), rect.midY()), 1) << "solid under the shape";
        // Beyond a rounded corner the shadow is fainter than beside an edge.
        EXPECT_LT(alphaAt(image, rect.minX() - 1, top - 1), alphaAt(image, rect.midX(), top - 1));
    }
}

// A shadow too small for its corners to keep apart is blurred whole; larger
// ones are put together from a blurred corner. Both must look the same.
TEST_F(SoftShadowTest, APutTogetherShadowMatchesOneBlurredWhole) {
    const Rect small{40, 40, 240, 30};
    const Rect large{40, 40, 240, 220};
    ASSERT_LT(small.height(), 2 * (8 + 12) + 2) << "the small one is blurred whole";
    const QImage whole = paint(small, 1, 12, 8, Size{0, 0});
    const QImage assembled = paint(large, 1, 12, 8, Size{0, 0});
    // The top 12 points and the margin above, where the small shape's bottom
    // edge is out of the blur's reach.
    int compared = 0;
    for (int y = 30; y < 52; ++y) {
        for (int x = 30; x < 290; ++x) {
            ASSERT_NEAR(qAlpha(whole.pixel(x, y)), qAlpha(assembled.pixel(x, y)), 1)
                << "at " << x << ", " << y;
            ++compared;
        }
    }
    EXPECT_GT(compared, 0);
}

TEST_F(SoftShadowTest, ColourAlphaAndCaching) {
    const Rect rect{60, 60, 120, 80};
    const QImage image = paint(rect, 1, 12, 8, Size{0, 1}, Color::rgb8(27, 106, 216, 0.5));
    const QColor inside = QColor::fromRgba(qUnpremultiply(image.pixel(120, 100)));
    EXPECT_EQ(inside.alpha(), 128);
    EXPECT_NEAR(inside.red(), 27, 2);
    EXPECT_NEAR(inside.green(), 106, 2);
    EXPECT_NEAR(inside.blue(), 216, 2);
    EXPECT_EQ(SoftShadow::entryCount(), 1u);
    paint(Rect{90, 80, 120, 80}, 1, 12, 8, Size{0, 1}, Color::rgb8(27, 106, 216, 0.5));
    EXPECT_EQ(SoftShadow::entryCount(), 1u) << "the same shadow elsewhere is drawn again";
    paint(Rect{60, 60, 121, 80}, 1, 12, 8, Size{0, 1}, Color::rgb8(27, 106, 216, 0.5));
    EXPECT_EQ(SoftShadow::entryCount(), 2u);

    // Nothing to draw: no image, nothing kept.
    for (const auto& [size, radius, alpha] :
         std::vector<std::tuple<QSize, double, double>>{{{0, 10}, 8, 1},
                                                        {{10, 10}, 0, 1},
                                                        {{10, 10}, 8, 0},
                                                        {{10, 10}, NAN, 1},
                                                        {{100000, 10}, 8, 1}}) {
        EXPECT_TRUE(SoftShadow::image(size, 4, radius, Color::black(alpha)).isNull());
    }
    EXPECT_EQ(SoftShadow::entryCount(), 2u);
}

}  // namespace
}  // namespace vorsett
