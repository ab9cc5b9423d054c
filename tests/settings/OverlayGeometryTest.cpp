#include "settings/OverlayGeometry.h"

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>

#include "settings/OverlayTheme.h"

namespace vorsett {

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
