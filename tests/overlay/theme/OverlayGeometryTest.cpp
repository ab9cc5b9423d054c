#include "overlay/theme/OverlayGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "overlay/theme/OverlayTheme.h"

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

TEST(OverlayGeometryTest, ClampsEachPresentMemberAndKeepsAbsentOnesAbsent) {
    struct Case {
        OverlayGeometry input;
        OverlayGeometry expected;
    };
    const Case cases[] = {
        {{100.0, {}, {}, {}}, {320.0, {}, {}, {}}},
        {{320.0, {}, {}, {}}, {320.0, {}, {}, {}}},
        {{800.0, {}, {}, {}}, {720.0, {}, {}, {}}},
        {{{}, 1500.0, {}, {}}, {{}, 1200.0, {}, {}}},
        {{{}, -4.0, {}, {}}, {{}, 200.0, {}, {}}},
        {{{}, 640.5, {}, {}}, {{}, 640.5, {}, {}}},
        {{{}, {}, 3, {}}, {{}, {}, 5, {}}},
        {{{}, {}, 25, {}}, {{}, {}, 20, {}}},
        {{{}, {}, 12, {}}, {{}, {}, 12, {}}},
        {{{}, {}, {}, 4.5}, {{}, {}, {}, 4.5}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.input.clamped(), c.expected) << c.input.toJson().dump();
    }
    EXPECT_TRUE(OverlayGeometry{}.clamped().isEmpty());
    EXPECT_FALSE((OverlayGeometry{{}, {}, {}, 0.0}).isEmpty());
}

TEST(OverlayGeometryTest, ResolvesDefaultsPerDensityWithoutClamping) {
    ResolvedOverlayGeometry comfortable = OverlayGeometry{}.resolved(Density::comfortable);
    EXPECT_EQ(comfortable, (ResolvedOverlayGeometry{420, 504, 9, 0, std::nullopt}));
    ResolvedOverlayGeometry compact = OverlayGeometry{}.resolved(Density::compact);
    EXPECT_EQ(compact, (ResolvedOverlayGeometry{420, 396, 9, 0, std::nullopt}));

    OverlayGeometry stored{1000.0, 150.0, 2, -0.25};
    EXPECT_EQ(stored.resolved(Density::compact),
              (ResolvedOverlayGeometry{1000, 150, 2, -0.25, std::nullopt}));
}

TEST(OverlayGeometryTest, EqualityTreatsAbsentAndPresentAsDifferent) {
    EXPECT_NE((OverlayGeometry{{}, {}, {}, 0.0}), OverlayGeometry{});
    EXPECT_EQ((OverlayGeometry{420.0, {}, 9, {}}), (OverlayGeometry{420.0, {}, 9, {}}));
    ResolvedOverlayGeometry a{420, 504, 9, 0, std::nullopt};
    ResolvedOverlayGeometry b = a;
    b.liveRowsHeight = 0;
    EXPECT_NE(a, b);
}

TEST(OverlayGeometryTest, EncodesOnlyPresentMembers) {
    EXPECT_EQ(*OverlayGeometry{}.encoded(), "{}");
    auto text = (OverlayGeometry{{}, 512.5, 12, {}}).encoded();
    ASSERT_TRUE(text);
    auto json = nlohmann::json::parse(*text);
    EXPECT_EQ(json.size(), 2u);
    EXPECT_TRUE(json["rowCount"].is_number_integer());
    EXPECT_EQ(json["rowCount"], 12);
    EXPECT_EQ(json["previewWidth"], 512.5);

    OverlayGeometry full{333.25, 640.0, 7, -0.125};
    EXPECT_EQ(OverlayGeometry::decoded(*full.encoded()), full);
}

TEST(OverlayGeometryTest, RefusesToEncodeNonFiniteMembers) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_FALSE((OverlayGeometry{{}, {}, {}, nan}).encoded());
    EXPECT_FALSE((OverlayGeometry{inf, {}, {}, {}}).encoded());
    EXPECT_FALSE((OverlayGeometry{{}, -inf, {}, {}}).encoded());
}

TEST(OverlayGeometryTest, DecodesStoredText) {
    struct Case {
        const char* text;
        std::optional<OverlayGeometry> expected;
    };
    const Case cases[] = {
        {R"({"rowCount": 12})", OverlayGeometry{{}, {}, 12, {}}},
        {R"({"rowCount": null})", OverlayGeometry{}},
        {R"({"rowCount": 12.0})", OverlayGeometry{{}, {}, 12, {}}},
        {R"({"rowCount": -3})", OverlayGeometry{{}, {}, -3, {}}},
        {R"({"verticalOffset": 0.5, "listWidth": 400, "other": "x", "previewWidth": 300.5})",
         OverlayGeometry{400.0, 300.5, {}, 0.5}},
        {R"({})", OverlayGeometry{}},
        // Any wrongly typed member makes the whole value unreadable.
        {R"({"rowCount": "12", "listWidth": 400})", std::nullopt},
        {R"({"rowCount": 12.5})", std::nullopt},
        {R"({"rowCount": 1e30})", std::nullopt},
        {R"({"rowCount": 18446744073709551615})", std::nullopt},
        {R"({"listWidth": true})", std::nullopt},
        {R"({"previewWidth": {"w": 1}})", std::nullopt},
        {R"({"verticalOffset": [0.5]})", std::nullopt},
        {R"([1, 2])", std::nullopt},
        {R"(12)", std::nullopt},
        {R"({"listWidth": )", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OverlayGeometry::decoded(c.text), c.expected) << c.text;
    }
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

TEST(OverlayThemeTest, RawValuesRoundTripAndOthersAreRejected) {
    for (OverlayTheme theme : allOverlayThemes) {
        EXPECT_EQ(overlayThemeFromRawValue(rawValue(theme)), theme);
    }
    EXPECT_EQ(rawValue(OverlayTheme::mist), "mist");
    EXPECT_EQ(rawValue(OverlayTheme::native), "native");
    EXPECT_EQ(overlayThemeFromRawValue("Native"), std::nullopt);
    EXPECT_EQ(overlayThemeFromRawValue(""), std::nullopt);
    EXPECT_EQ(std::hash<OverlayTheme>{}(OverlayTheme::native),
              std::hash<std::string_view>{}("native"));
}

}  // namespace
}  // namespace vorsett
