#include "overlay/theme/ResolvedOverlayGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

namespace vorsett {

void PrintTo(const ResolvedOverlayGeometry& g, std::ostream* os) {
    *os << "{" << g.listWidth << ", " << g.previewWidth << ", " << g.rowCount << ", "
        << g.verticalOffset << ", ";
    if (g.liveRowsHeight) {
        *os << *g.liveRowsHeight;
    } else {
        *os << "none";
    }
    *os << "}";
}

namespace {

TEST(ResolvedOverlayGeometryTest, ResolvesDefaultsPerDensityWithoutClamping) {
    ResolvedOverlayGeometry comfortable =
        ResolvedOverlayGeometry::resolved(OverlayGeometry{}, Density::comfortable);
    EXPECT_EQ(comfortable, (ResolvedOverlayGeometry{420, 504, 9, 0, std::nullopt}));
    ResolvedOverlayGeometry compact =
        ResolvedOverlayGeometry::resolved(OverlayGeometry{}, Density::compact);
    EXPECT_EQ(compact, (ResolvedOverlayGeometry{420, 396, 9, 0, std::nullopt}));

    OverlayGeometry stored{1000.0, 150.0, 2, -0.25};
    EXPECT_EQ(ResolvedOverlayGeometry::resolved(stored, Density::compact),
              (ResolvedOverlayGeometry{1000, 150, 2, -0.25, std::nullopt}));
}

TEST(ResolvedOverlayGeometryTest, FitsTheVisibleFrame) {
    struct Case {
        const char* name;
        ResolvedOverlayGeometry input;
        Size visible;
        Density density;
        bool showsPreview;
        ResolvedOverlayGeometry expected;
    };
    const Case cases[] = {
        {"large screen keeps everything",
         {420, 504, 9, 0.1, std::nullopt},
         {2560, 1440},
         Density::comfortable,
         true,
         {420, 504, 9, 0.1, std::nullopt}},
        // W = 752: the preview gives way first (752 - 420 - 48 = 284).
        {"800x600 with the preview",
         {420, 504, 9, 0, std::nullopt},
         {800, 600},
         Density::comfortable,
         true,
         {420, 284, 8, 0, std::nullopt}},
        // Both lower bounds win over the budget; M is at least 5.
        {"tiny screen keeps the lower bounds",
         {420, 504, 9, 0, std::nullopt},
         {400, 300},
         Density::comfortable,
         true,
         {320, 200, 5, 0, std::nullopt}},
        {"preview at its bound, list gives way",
         {700, 504, 9, 0, std::nullopt},
         {900, 2000},
         Density::compact,
         true,
         {604, 200, 9, 0, std::nullopt}},
        {"without the preview the list keeps 132 free",
         {720, 504, 20, 0, std::nullopt},
         {500, 1000},
         Density::compact,
         false,
         {320, 504, 17, 0, std::nullopt}},
        {"never raises the row count",
         {420, 504, 3, 0, std::nullopt},
         {2560, 1440},
         Density::comfortable,
         true,
         {420, 504, 3, 0, std::nullopt}},
        // H = 752, M = floor((752 - 84) / 56) = 11; 616 = 56 x 11.
        {"caps the live rows height",
         {420, 504, 9, 0, 900.0},
         {1600, 800},
         Density::comfortable,
         true,
         {420, 504, 9, 0, 616.0}},
        {"negative or NaN budgets count as zero",
         {420, 504, 9, 0, 100.0},
         {-10, std::nan("")},
         Density::compact,
         true,
         {320, 200, 5, 0, 100.0}},
        {"an unbounded height leaves rows alone",
         {420, 504, 9, 0, 900.0},
         {1600, std::numeric_limits<double>::infinity()},
         Density::comfortable,
         true,
         {420, 504, 9, 0, 900.0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.input.fitted(c.visible, c.density, c.showsPreview), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace vorsett
