#include "platform/Geometry.h"

#include <gtest/gtest.h>

namespace vorsett {
namespace {

TEST(GeometryTest, NormalisesNegativeSizesAndIntersects) {
    Rect flipped{100, 100, -50, -20};
    EXPECT_DOUBLE_EQ(flipped.minX(), 50);
    EXPECT_DOUBLE_EQ(flipped.maxY(), 100);
    EXPECT_DOUBLE_EQ(flipped.width(), 50);

    Rect a{0, 0, 100, 100};
    Rect b{50, 80, 100, 100};
    EXPECT_EQ(a.intersection(b), (Rect{50, 80, 50, 20}));
    // Edges that only touch do not overlap.
    EXPECT_FALSE(a.intersects(Rect{100, 0, 10, 10}));
    EXPECT_TRUE(a.intersection(Rect{100, 0, 10, 10}).isEmpty());
    EXPECT_TRUE(a.contains(Point{0, 0}));
    EXPECT_FALSE(a.contains(Point{100, 50}));
}

}  // namespace
}  // namespace vorsett
