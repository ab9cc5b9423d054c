#include "overlay/views/OverlayChromeButtonStyle.h"

#include <gtest/gtest.h>

#include "platform/Text.h"

namespace vorsett {
namespace {

using namespace chrome_button;

OverlayThemeTokens buttonTokens() {
    OverlayThemeTokens t;
    t.secondaryText = Color::rgb8(1, 1, 1);
    t.tertiaryText = Color::rgb8(2, 2, 2);
    t.controlText = {Color::rgb8(10, 0, 0), Color::rgb8(11, 0, 0)};
    t.controlHoverText = {Color::rgb8(20, 0, 0), Color::rgb8(21, 0, 0)};
    t.controlPressedText = {Color::rgb8(30, 0, 0), Color::rgb8(31, 0, 0)};
    t.controlFill = Color::rgb8(0, 10, 0);
    t.controlHoverFill = Color::rgb8(0, 20, 0);
    t.controlPressedFill = Color::rgb8(0, 30, 0);
    return t;
}

TEST(OverlayChromeButtonStyleTest, TitleAndHintByForm) {
    Texts texts{"Search", "Search all", "⌘F", "F", false};
    struct Case {
        const char* why;
        Texts texts;
        bool compact;
        bool inside;
        TitleParts expected;
    };
    Texts noCompactHint = texts;
    noCompactHint.compactKeyHint.reset();
    Texts keeps = texts;
    keeps.keepsTitleWhenCompact = true;
    Texts noHover = texts;
    noHover.hoverTitle.reset();
    const Case cases[] = {
        {"full form", texts, false, false, {"Search", "⌘F"}},
        {"the hover title while inside", texts, false, true, {"Search all", "⌘F"}},
        {"no hover title keeps the label", noHover, false, true, {"Search", "⌘F"}},
        {"compact shows only the compact hint", texts, true, true, {"", "F"}},
        {"compact falls back to the key hint", noCompactHint, true, false, {"", "⌘F"}},
        {"compact keeping the title drops the hint", keeps, true, false, {"Search", ""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(titleParts(c.texts, c.compact, c.inside), c.expected) << c.why;
    }
}

TEST(OverlayChromeButtonStyleTest, FittingCutsWholeCharactersAndAddsAnEllipsis) {
    // Every character, the ellipsis included, is 10 pt wide.
    const auto width = [](const std::string& text) {
        return 10.0 * static_cast<double>(graphemeCount(text));
    };
    const std::string forty(40, 'a');
    struct Case {
        const char* why;
        std::string title;
        double available;
        std::string expected;
    };
    const Case cases[] = {
        {"a title that fits stays", "Search", 60, "Search"},
        {"the longest prefix that fits with the ellipsis", forty, 100,
         std::string(9, 'a') + "\u2026"},
        {"room for the ellipsis alone", forty, 14, "\u2026"},
        {"no room even for the ellipsis", forty, 9, ""},
        {"no room at all", forty, 0, ""},
        {"a character with a combining mark is never split", "e\u0301e\u0301e\u0301e\u0301", 30,
         "e\u0301e\u0301\u2026"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fittedTitle(c.title, c.available, width), c.expected) << c.why;
    }
}

TEST(OverlayChromeButtonStyleTest, ColoursAndFillsByState) {
    const OverlayThemeTokens t = buttonTokens();
    const Interaction rest{false, false};
    const Interaction inside{true, false};
    const Interaction pressed{true, true};
    struct Case {
        const char* why;
        Interaction interaction;
        bool inlineStyle;
        bool hintForTitle;
        TextColors text;
        Color fill;
    };
    const Case cases[] = {
        {"at rest", rest, false, false, {t.controlText.primary, t.controlText.hint}, t.controlFill},
        {"inside",
         inside,
         false,
         false,
         {t.controlHoverText.primary, t.controlHoverText.hint},
         t.controlHoverFill},
        {"pressed wins over inside",
         pressed,
         false,
         false,
         {t.controlPressedText.primary, t.controlPressedText.hint},
         t.controlPressedFill},
        {"inline search at rest: clear, secondary text",
         rest,
         true,
         false,
         {t.secondaryText, t.secondaryText},
         Color::clear()},
        {"inline search hovered: the hover fill",
         inside,
         true,
         false,
         {t.controlHoverText.primary, t.controlHoverText.hint},
         t.controlHoverFill},
        {"the title in the hint colour",
         rest,
         false,
         true,
         {t.controlText.hint, t.controlText.hint},
         t.controlFill},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(textColors(t, c.interaction, c.inlineStyle, c.hintForTitle), c.text) << c.why;
        EXPECT_EQ(background(t, c.interaction, c.inlineStyle), c.fill) << c.why;
    }
    EXPECT_FALSE(textColors(std::nullopt, rest, false, false));

    const SymbolColors system{Color::rgb8(100, 100, 100), Color::rgb8(200, 200, 200)};
    EXPECT_EQ(symbolColor(t, rest, false, false, true, system), t.tertiaryText);
    EXPECT_EQ(symbolColor(t, inside, false, false, true, system), t.controlHoverText.primary)
        << "a tertiary symbol takes the title colour once the pointer is in";
    EXPECT_EQ(symbolColor(t, rest, true, false, false, system), t.secondaryText);
    EXPECT_EQ(symbolColor(std::nullopt, rest, false, false, true, system), system.tertiaryLabel);
    EXPECT_EQ(symbolColor(std::nullopt, pressed, false, false, true, system), system.label);
}

TEST(OverlayChromeButtonStyleTest, ShadowOnlyWhereTheTokensGiveOne) {
    OverlayThemeTokens t = buttonTokens();
    EXPECT_FALSE(shadow(std::nullopt, false)) << "no tokens";
    t.controlShadowOpacity = 0;
    EXPECT_FALSE(shadow(t, false)) << "an opacity of 0 shows nothing";
    t.controlShadowOpacity = 0.12f;
    EXPECT_FALSE(shadow(t, true)) << "inline-search buttons have none";
    const std::optional<Shadow> cast = shadow(t, false);
    ASSERT_TRUE(cast);
    EXPECT_EQ(cast->color, Color::black(0.12f));
    EXPECT_EQ(cast->radius, 2);
    EXPECT_EQ(cast->offset, (Size{0, 1})) << "dropped downwards";
}

TEST(OverlayChromeButtonStyleTest, SymbolPlacement) {
    const Rect bounds{0, 0, 80, 28};
    struct Case {
        const char* why;
        std::optional<double> side;
        bool hasSymbol;
        bool titleEmpty;
        bool keyOnly;
        Rect bounds;
        Rect expected;
        double leading;
    };
    const Case cases[] = {
        {"a fixed side is centred", 16, true, true, false, bounds, {32, 6, 16, 16}, 0},
        {"beside a title", std::nullopt, true, false, false, bounds, {9, 6.5, 15, 15}, 22},
        {"symbol only fills less 6 pt", std::nullopt, true, true, false, bounds, {6, 6, 68, 16}, 0},
        {"key-only keeps no room for it",
         std::nullopt,
         true,
         false,
         true,
         bounds,
         {6, 6, 68, 16},
         0},
        {"a tiny button", std::nullopt, true, true, false, Rect{0, 0, 8, 4}, {6, 6, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(symbolFrame(c.bounds, c.side, c.hasSymbol, c.titleEmpty, c.keyOnly, 9),
                  c.expected)
            << c.why;
        EXPECT_EQ(leadingSymbolWidth(c.hasSymbol, c.titleEmpty, c.keyOnly), c.leading) << c.why;
    }
    EXPECT_EQ(leadingSymbolWidth(false, false, false), 0) << "no symbol";
}

}  // namespace
}  // namespace vorsett
