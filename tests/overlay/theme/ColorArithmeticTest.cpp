#include "overlay/theme/ColorArithmetic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vorsett {

void PrintTo(const Color& c, std::ostream* os) {
    *os << "(" << c.red * 255 << ", " << c.green * 255 << ", " << c.blue * 255 << " @ " << c.alpha
        << ")";
}

namespace {

void expectNear(const Color& actual, const Color& expected, double tolerance = 1e-12) {
    EXPECT_NEAR(actual.red, expected.red, tolerance);
    EXPECT_NEAR(actual.green, expected.green, tolerance);
    EXPECT_NEAR(actual.blue, expected.blue, tolerance);
    EXPECT_NEAR(actual.alpha, expected.alpha, tolerance);
}

TEST(ColorArithmeticTest, CompositesSourceOver) {
    EXPECT_EQ(compositedColor(Color::clear(), Color::clear()), Color::clear());
    EXPECT_EQ(compositedColor(Color::white(0), Color::black(0)), Color::clear());
    EXPECT_EQ(compositedColor(Color::rgb8(10, 20, 30), Color::white()), Color::rgb8(10, 20, 30));
    expectNear(compositedColor(Color::white(0.5), Color::black()), Color{0.5, 0.5, 0.5, 1});
    // Two half-transparent layers: alpha 0.75, the top weighted 2:1.
    expectNear(compositedColor(Color{1, 0, 0, 0.5}, Color{0, 0, 1, 0.5}),
               Color{2.0 / 3, 0, 1.0 / 3, 0.75});
}

TEST(ColorArithmeticTest, QuantizesHalvesAwayFromZero) {
    // 0.5 x 255 = 127.5 rounds up to 128.
    EXPECT_EQ(quantizedToEightBitSRGB(Color{0.5, 0.5, 0.5, 0.5}),
              Color::rgb8(128, 128, 128, 128 / 255.0));
    EXPECT_EQ(quantizedToEightBitSRGB(Color::rgb8(12, 200, 255, 1)), Color::rgb8(12, 200, 255, 1));
    EXPECT_EQ(quantizedToEightBitSRGB(Color{0.001, 0.999, 0.0021, 1}), Color::rgb8(0, 255, 1));
}

TEST(ColorArithmeticTest, MeasuresLuminanceAndContrast) {
    EXPECT_DOUBLE_EQ(relativeLuminance(Color::white()), 1);
    EXPECT_DOUBLE_EQ(relativeLuminance(Color::black()), 0);
    EXPECT_DOUBLE_EQ(relativeLuminance(Color::white(0)), 1) << "alpha is ignored";
    EXPECT_DOUBLE_EQ(contrastRatio(Color::white(), Color::black()), 21);
    EXPECT_DOUBLE_EQ(contrastRatio(Color::black(), Color::white()), 21);
    // The linear segment below 0.04045.
    EXPECT_DOUBLE_EQ(relativeLuminance(Color{0.04, 0.04, 0.04, 1}), 0.04 / 12.92);
    EXPECT_NEAR(contrastRatio(Color::rgb8(118, 118, 118), Color::white()), 4.54, 0.01);

    EXPECT_TRUE(reachesRatio(4.5, 4.5));
    EXPECT_FALSE(reachesRatio(4.4999, 4.5));
    EXPECT_FALSE(reachesRatio(std::numeric_limits<double>::quiet_NaN(), 1));
}

TEST(ColorArithmeticTest, PicksTheFirstReadableCandidate) {
    const Color grey = Color::rgb8(150, 150, 150);
    const Color dark = Color::rgb8(40, 40, 40);
    const Color white = Color::white();
    // Grey on white misses 4.5; the dark one passes.
    EXPECT_EQ(pickReadableColor({grey, dark}, Color::clear(), {white}, 4.5), dark);
    EXPECT_EQ(pickReadableColor({dark, grey}, Color::clear(), {white}, 4.5), dark);
    // No backdrops: the first candidate.
    EXPECT_EQ(pickReadableColor({grey, dark}, Color::clear(), {}, 4.5), grey);
    // Nothing passes: the last candidate.
    EXPECT_EQ(pickReadableColor({grey, white}, Color::clear(), {white}, 4.5), white);
    // The fill counts: a dark fill over white makes white text readable.
    const Color darkGrey = Color::rgb8(80, 80, 80);
    EXPECT_EQ(pickReadableColor({darkGrey, white}, Color::black(0.9), {white}, 4.5), white);
    // Every backdrop must pass.
    EXPECT_EQ(pickReadableColor({dark, white}, Color::clear(), {white, Color::black()}, 4.5),
              white);
}

TEST(ColorArithmeticTest, CorrectsForegroundsJustFarEnough) {
    const std::vector<Color> backdrops = {Color::white(), Color::rgb8(236, 236, 238)};
    const Color grey = Color::rgb8(150, 150, 150);
    Color corrected = correctedForeground(grey, backdrops, MixDirection::towardBlack, 4.5);
    for (const Color& backdrop : backdrops) {
        EXPECT_TRUE(standsOut(corrected, backdrop, 4.5));
    }
    // One bisection step less would not pass on the harder backdrop.
    double t = (grey.red - corrected.red) / grey.red;
    Color lessMixed = mixed(grey, Color::black(), t - 1.0 / (1 << 24));
    EXPECT_FALSE(standsOut(lessMixed, backdrops[1], 4.5));

    // A colour that already passes is returned unchanged.
    Color ink = Color::rgb8(20, 20, 20);
    EXPECT_EQ(correctedForeground(ink, backdrops, MixDirection::towardBlack, 4.5), ink);
    // Mixing toward the target also raises alpha toward 1.
    expectNear(mixed(Color::white(0.5), Color::black(), 0.5), Color{0.5, 0.5, 0.5, 0.75});
}

TEST(ColorArithmeticTest, CorrectsFillsForAFixedText) {
    const std::vector<Color> backdrops = {Color::rgb8(236, 236, 238), Color::white()};
    // Black text on a mid-grey fill needs the fill lightened.
    Color fill = Color::rgb8(90, 90, 90);
    Color corrected = correctedFill(fill, backdrops, Color::black(), MixDirection::towardWhite, 7);
    EXPECT_GT(corrected.red, fill.red);
    for (const Color& backdrop : backdrops) {
        EXPECT_TRUE(isReadable(Color::black(), corrected, backdrop, 7));
    }
    Color light = Color::rgb8(250, 250, 250);
    EXPECT_EQ(correctedFill(light, backdrops, Color::black(), MixDirection::towardWhite, 7), light);
}

TEST(ColorArithmeticTest, ConvertsHSL) {
    const Color samples[] = {Color::rgb8(255, 0, 0), Color::rgb8(0, 122, 255),
                             Color::rgb8(90, 200, 30), Color::rgb8(128, 128, 128),
                             Color::rgb8(250, 20, 140)};
    for (const Color& c : samples) {
        expectNear(colorFromHSL(hslFromColor(c)), c);
    }
    HSL red = hslFromColor(Color::rgb8(255, 0, 0));
    EXPECT_DOUBLE_EQ(red.hue, 0);
    EXPECT_DOUBLE_EQ(red.saturation, 1);
    EXPECT_DOUBLE_EQ(red.lightness, 0.5);
    HSL grey = hslFromColor(Color::rgb8(128, 128, 128));
    EXPECT_EQ(grey.hue, 0);
    EXPECT_EQ(grey.saturation, 0);
    EXPECT_EQ(colorFromHSL(HSL{0.3, 0.5, 0.4}).alpha, 1);
}

TEST(ColorArithmeticTest, TellsLightHues) {
    EXPECT_TRUE(hasLightHue(Color::rgb8(200, 180, 20)));    // yellow
    EXPECT_TRUE(hasLightHue(Color::rgb8(20, 140, 120)));    // teal: cyan is light
    EXPECT_FALSE(hasLightHue(Color::rgb8(0, 100, 225)));    // blue
    EXPECT_FALSE(hasLightHue(Color::rgb8(180, 30, 40)));    // red
    EXPECT_FALSE(hasLightHue(Color::rgb8(128, 128, 128)));  // grey
    // Almost grey in exact terms but grey in 8 bits.
    EXPECT_FALSE(hasLightHue(Color{0.5, 0.5, 0.5001, 1}));
}

TEST(ColorArithmeticTest, FindsReadableSelectionFills) {
    struct Case {
        Color color;
        double ratio;
    };
    const Case cases[] = {
        {Color::rgb8(0, 60, 160), 4.5},   // dark: white text at once
        {Color::rgb8(255, 220, 0), 4.5},  // light: black text at once
        {Color::rgb8(0, 122, 255), 7},    // needs a darker fill
        {Color::rgb8(230, 100, 10), 7},   // orange: needs a change
        {Color::rgb8(120, 200, 90), 7},   // light hue: lightened for black
        {Color::rgb8(128, 128, 128), 7},  // grey
        {Color::rgb8(0, 122, 255, 0.3), 4.5},
    };
    for (const auto& c : cases) {
        ReadableFillAndText result = readableFillAndText(c.color, c.ratio, 1);
        EXPECT_EQ(result.fill.alpha, 1);
        EXPECT_TRUE(result.text == Color::white() || result.text == Color::black());
        EXPECT_TRUE(standsOut(result.text, result.fill, c.ratio));
    }
    // A fill that already works keeps its colour, only made opaque.
    ReadableFillAndText dark = readableFillAndText(Color::rgb8(0, 60, 160, 0.5), 4.5, 1);
    EXPECT_EQ(dark.fill, Color::rgb8(0, 60, 160));
    EXPECT_EQ(dark.text, Color::white());
    // A light hue is always lightened for black text.
    ReadableFillAndText green = readableFillAndText(Color::rgb8(120, 200, 90), 7, 1);
    EXPECT_EQ(green.text, Color::black());
    EXPECT_GE(hslFromColor(green.fill).lightness,
              hslFromColor(Color::rgb8(120, 200, 90)).lightness);
}

TEST(ColorArithmeticTest, LaysTheSelectionOverTheWashAtTheLowestAlphaThatShows) {
    const Color wash = Color::rgb8(236, 236, 238);
    const Color blue = Color::rgb8(0, 100, 225);
    Color light = selectionFillOverWash(blue, wash, false);
    EXPECT_TRUE(standsOut(light, wash, 1.25));
    EXPECT_EQ(light, compositedColor(blue.withAlpha(0.2), wash));

    // In the dark the search starts at 35 %.
    const Color darkWash = Color::rgb8(50, 50, 50);
    Color dark = selectionFillOverWash(blue, darkWash, true);
    EXPECT_EQ(dark, compositedColor(blue.withAlpha(0.35), darkWash));

    // A selection colour equal to the wash never shows: 50 % is the answer.
    EXPECT_EQ(selectionFillOverWash(wash, wash, false), compositedColor(wash.withAlpha(0.5), wash));
}

TEST(ColorArithmeticTest, TintsAndCompositesBackdropLists) {
    EXPECT_TRUE(overlayTintedColors({}, Color::white(), 0.5).empty());
    EXPECT_TRUE(overlayCompositedBackdrops({}, {Color::white()}).empty());

    auto tinted =
        overlayTintedColors({Color::black(), Color::white()}, Color::rgb8(230, 237, 246), 0.9);
    ASSERT_EQ(tinted.size(), 4u);
    EXPECT_EQ(tinted[0], compositedColor(Color::rgb8(230, 237, 246, 0.9), Color::black()));
    // The 8-bit form reduces the tint (alpha 0.9 -> 230/255) before compositing.
    EXPECT_EQ(tinted[1],
              quantizedToEightBitSRGB(compositedColor(
                  quantizedToEightBitSRGB(Color::rgb8(230, 237, 246, 0.9)), Color::black())));
    EXPECT_NE(tinted[1], quantizedToEightBitSRGB(tinted[0]));
    EXPECT_NEAR(tinted[2].red, (0.9 * 230 + 25.5) / 255, 1e-12);

    std::vector<Color> fills(6, Color::black(0.1));
    auto backdrops = overlayCompositedBackdrops({Color::white(), Color::black()}, fills);
    ASSERT_EQ(backdrops.size(), 24u);
    expectNear(backdrops[0], Color{0.9, 0.9, 0.9, 1});
    // In 8 bits the fill's alpha is 26/255, which leaves 229 of the white.
    EXPECT_EQ(backdrops[1], Color::rgb8(229, 229, 229));
    EXPECT_EQ(backdrops[12], Color::black());
}

}  // namespace
}  // namespace vorsett
