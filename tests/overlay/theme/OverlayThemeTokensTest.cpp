#include "overlay/theme/OverlayThemeTokens.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "overlay/theme/ColorArithmetic.h"
#include "overlay/theme/OverlayThemeCache.h"
#include "platform/Installed.h"
#include "platform/StandardSystemAppearance.h"

namespace vorsett {
namespace {

OverlayAppearanceEnvironment environment(bool dark, bool contrast, bool transparency = false) {
    OverlayAppearanceEnvironment env;
    env.isDark = dark;
    env.increaseContrast = contrast;
    env.reduceTransparency = transparency;
    return env;
}

// Every environment a theme can be drawn in, with a few selection colours.
std::vector<OverlayAppearanceEnvironment> allEnvironments() {
    std::vector<OverlayAppearanceEnvironment> result;
    const Color selections[] = {Color::rgb8(0, 100, 225), Color::rgb8(128, 128, 128),
                                Color::rgb8(255, 200, 0), Color::rgb8(230, 60, 150)};
    for (bool dark : {false, true}) {
        for (bool contrast : {false, true}) {
            for (bool transparency : {false, true}) {
                for (const Color& selection : selections) {
                    OverlayAppearanceEnvironment env = environment(dark, contrast, transparency);
                    env.selectionColor = selection;
                    env.accentColor = selection;
                    result.push_back(env);
                }
            }
        }
    }
    return result;
}

// The panel's wash laid over the darkest and the lightest desktop.
std::vector<Color> washBackdrops(const OverlayThemeTokens& tokens) {
    return overlayTintedColors({Color::black(), Color::white()}, tokens.wash, tokens.washOpacity);
}

void expectReadable(const Color& text, const Color& fill, const std::vector<Color>& backdrops,
                    double ratio, const char* what) {
    for (const Color& backdrop : backdrops) {
        EXPECT_TRUE(isReadable(text, fill, backdrop, ratio)) << what;
    }
}

// What every token set promises whatever the theme: the texts of controls
// and rows can be read on their fills over any desktop.
void expectReadableTexts(const OverlayThemeTokens& tokens,
                         const OverlayAppearanceEnvironment& env) {
    const double ratio = env.increaseContrast ? 7 : 4.5;
    const auto backdrops = washBackdrops(tokens);
    expectReadable(tokens.primaryText, Color::clear(), backdrops, ratio, "primary");
    expectReadable(tokens.secondaryText, Color::clear(), backdrops, ratio, "secondary");
    expectReadable(tokens.tertiaryText, Color::clear(), backdrops, ratio, "tertiary");
    expectReadable(tokens.controlText.primary, tokens.controlFill, backdrops, ratio, "control");
    expectReadable(tokens.controlHoverText.primary, tokens.controlHoverFill, backdrops, ratio,
                   "hover");
    expectReadable(tokens.controlPressedText.primary, tokens.controlPressedFill, backdrops, ratio,
                   "pressed");
    expectReadable(tokens.rowHoverText.hint, tokens.rowHoverFill, backdrops, ratio, "row hover");
    expectReadable(tokens.controlText.hint, tokens.controlFill, backdrops, ratio, "control hint");
}

TEST(OverlayThemeTokensTest, MistHintsFallBackToInkWhereTheSecondaryIsTooWeak) {
    OverlayThemeTokens light = OverlayThemeTokens::mist(environment(false, false));
    EXPECT_EQ(light.controlText.hint, Color::rgb8(72, 86, 108));
    EXPECT_EQ(light.controlHoverText.hint, Color::rgb8(11, 26, 46));
    EXPECT_EQ(light.controlPressedText.hint, Color::rgb8(11, 26, 46));
    EXPECT_EQ(light.washOpacity, 0.9);
    EXPECT_EQ(light.scopeListSurface, Color::rgb8(239, 244, 250));
    EXPECT_EQ(light.hairline, Color::rgb8(11, 26, 46, 20 / 255.0));
    EXPECT_EQ(light.fieldFocusedFill, Color::white());
    EXPECT_EQ(light.targetMark, OverlayThemeTokens::TargetMark::tab);
    ASSERT_TRUE(light.liftShadow);
    EXPECT_EQ(light.liftShadow->color, Color::rgb8(27, 106, 216, 0.2));
    EXPECT_EQ(light.liftShadow->offset, (Size{0, 1}));
    EXPECT_EQ(light.buttonRadius, 7);
}

TEST(OverlayThemeTokensTest, MistWithIncreasedContrast) {
    OverlayThemeTokens light = OverlayThemeTokens::mist(environment(false, true));
    EXPECT_FALSE(light.scopeListSurface);
    EXPECT_EQ(light.controlBorderWidth, 1);
    EXPECT_EQ(light.fieldFocusRing, Color::rgb8(11, 73, 166, 1.0));
    EXPECT_EQ(light.washOpacity, 1.0);
    EXPECT_EQ(light.hairline, Color::rgb8(11, 26, 46, 89 / 255.0));

    OverlayThemeTokens dark = OverlayThemeTokens::mist(environment(true, true));
    // Dark controls are drawn with white, not with the ink.
    EXPECT_EQ(dark.hairline, Color::white(140 / 255.0));
    EXPECT_EQ(dark.controlFill, Color::white(15 / 255.0));
    EXPECT_EQ(dark.secondaryText, Color::rgb8(208, 220, 236));
    EXPECT_EQ(dark.liftShadow->color, Color::black(0.4));

    EXPECT_EQ(OverlayThemeTokens::mist(environment(false, false, true)).washOpacity, 1.0);
}

TEST(OverlayThemeTokensTest, EveryThemeKeepsItsTextsReadable) {
    StandardSystemAppearance system;
    for (const auto& env : allEnvironments()) {
        SCOPED_TRACE(testing::Message()
                     << "dark " << env.isDark << " contrast " << env.increaseContrast
                     << " transparency " << env.reduceTransparency << " selection "
                     << env.selectionColor.red);
        OverlayThemeTokens mist = OverlayThemeTokens::mist(env);
        expectReadableTexts(mist, env);
        OverlayThemeTokens native = OverlayThemeTokens::native(env, system);
        expectReadableTexts(native, env);

        const double ratio = env.increaseContrast ? 7 : 4.5;
        EXPECT_TRUE(standsOut(native.selectionText, native.selectionFill, ratio));
        EXPECT_TRUE(standsOut(native.selectionSecondaryText, native.selectionFill, ratio));
        EXPECT_TRUE(standsOut(native.selectionShortcutText, native.selectionFill, ratio));
        for (const Color& backdrop : washBackdrops(native)) {
            EXPECT_TRUE(standsOut(native.accentText, backdrop, ratio));
        }
    }
}

// A system that offers only the appearances it is given, each with its own
// window background so the test can tell which one was used.
class NamedAppearances : public SystemAppearance {
  public:
    explicit NamedAppearances(std::map<AppearanceName, Color> backgrounds)
        : backgrounds_(std::move(backgrounds)) {}

    std::optional<SystemColors> colors(AppearanceName name) const override {
        auto it = backgrounds_.find(name);
        if (it == backgrounds_.end()) {
            return std::nullopt;
        }
        SystemColors colors = StandardSystemAppearance::darkColors();
        colors.windowBackground = it->second;
        return colors;
    }
    SystemColors currentColors() const override {
        SystemColors colors = StandardSystemAppearance::darkColors();
        colors.windowBackground = current;
        return colors;
    }
    AppearanceName currentAppearance() const override { return AppearanceName::darkAqua; }
    AccessibilityDisplayOptions displayOptions() const override { return {}; }

    Color current = Color::rgb8(1, 1, 1);

  private:
    std::map<AppearanceName, Color> backgrounds_;
};

TEST(OverlayThemeTokensTest, NativeChoosesTheAppearanceWithFallbacks) {
    const Color highContrastDark = Color::rgb8(5, 5, 5);
    const Color dark = Color::rgb8(40, 40, 40);
    NamedAppearances full({{AppearanceName::accessibilityHighContrastDarkAqua, highContrastDark},
                           {AppearanceName::darkAqua, dark}});
    EXPECT_EQ(OverlayThemeTokens::native(environment(true, true), full).wash, highContrastDark);
    EXPECT_EQ(OverlayThemeTokens::native(environment(true, false), full).wash, dark);

    NamedAppearances plain({{AppearanceName::darkAqua, dark}});
    EXPECT_EQ(OverlayThemeTokens::native(environment(true, true), plain).wash, dark);

    NamedAppearances none({});
    EXPECT_EQ(OverlayThemeTokens::native(environment(true, false), none).wash, none.current);

    // The light wash is fixed whatever the system says.
    EXPECT_EQ(OverlayThemeTokens::native(environment(false, false), full).wash,
              Color::rgb8(236, 236, 238));
}

TEST(OverlayThemeTokensTest, NativeFixedValues) {
    StandardSystemAppearance system;
    OverlayAppearanceEnvironment env = environment(false, false);
    env.accentColor = Color::rgb8(200, 10, 10);
    OverlayThemeTokens tokens = OverlayThemeTokens::native(env, system);
    EXPECT_EQ(tokens.sheet, Color::rgb8(236, 236, 238, 0));
    EXPECT_EQ(tokens.searchCaret, env.accentColor);
    EXPECT_EQ(tokens.washOpacity, 0.95);
    EXPECT_EQ(tokens.controlShadowOpacity, 0.12f);
    EXPECT_EQ(tokens.chipFill, Color::black(13 / 255.0));
    EXPECT_EQ(tokens.fieldHoverFill, Color::black(0.08));
    EXPECT_EQ(tokens.fieldFocusRing,
              StandardSystemAppearance::lightColors().keyboardFocusIndicator.withAlpha(0.55));
    EXPECT_EQ(tokens.outline, StandardSystemAppearance::lightColors().separator);
    EXPECT_EQ(tokens.railSelectionFill, tokens.controlFill);
    EXPECT_FALSE(tokens.scopeListSurface);
    EXPECT_FALSE(tokens.liftShadow);
    EXPECT_EQ(tokens.targetMark, OverlayThemeTokens::TargetMark::filledSelection);
    // The light tertiary comes from the corrected secondary.
    EXPECT_EQ(tokens.tertiaryText, tokens.secondaryText);

    OverlayThemeTokens contrast = OverlayThemeTokens::native(environment(true, true), system);
    EXPECT_EQ(contrast.outline, Color::white(140 / 255.0));
    EXPECT_EQ(contrast.selectionSecondaryText, contrast.selectionText);
    EXPECT_EQ(contrast.previewStackCard, Color::rgb8(58, 58, 60));
}

TEST(OverlayThemeTokensTest, NativeGreySelectionUsesPlainTextForShortcuts) {
    StandardSystemAppearance system;
    OverlayAppearanceEnvironment env = environment(false, false);
    env.selectionColor = Color::rgb8(128, 128, 128);
    OverlayThemeTokens grey = OverlayThemeTokens::native(env, system);
    EXPECT_EQ(grey.keyboardShortcutText, grey.primaryText);
    EXPECT_EQ(grey.selectionShortcutText, grey.selectionText);

    env.selectionColor = Color::rgb8(0, 100, 225);
    OverlayThemeTokens blue = OverlayThemeTokens::native(env, system);
    EXPECT_EQ(blue.keyboardShortcutText, blue.accentText);
}

TEST(OverlayAppearanceEnvironmentTest, ResolvesTheNamedAppearanceWithTheDisplayOptions) {
    AccessibilityDisplayOptions options{true, false, true};
    StandardSystemAppearance system(false, options);
    OverlayAppearanceEnvironment dark =
        OverlayAppearanceEnvironment::forAppearance(AppearanceName::darkAqua, system);
    EXPECT_TRUE(dark.isDark);
    EXPECT_TRUE(dark.increaseContrast);
    EXPECT_FALSE(dark.reduceTransparency);
    EXPECT_TRUE(dark.reduceMotion);
    EXPECT_EQ(dark.accentColor, StandardSystemAppearance::darkColors().controlAccent);
    EXPECT_EQ(dark.selectionColor,
              StandardSystemAppearance::darkColors().selectedContentBackground);

    // An appearance the system lacks takes the current colours, keeping its darkness.
    OverlayAppearanceEnvironment highContrast = OverlayAppearanceEnvironment::forAppearance(
        AppearanceName::accessibilityHighContrastDarkAqua, system);
    EXPECT_TRUE(highContrast.isDark);
    EXPECT_EQ(highContrast.accentColor, StandardSystemAppearance::lightColors().controlAccent);

    ScopedInstall<SystemAppearance> installed(std::make_shared<StandardSystemAppearance>(true));
    EXPECT_TRUE(currentAppearanceIsDark());
    ScopedInstall<SystemAppearance> light(std::make_shared<StandardSystemAppearance>(false));
    EXPECT_FALSE(currentAppearanceIsDark());
}

class OverlayThemeCacheTest : public testing::Test {
  protected:
    void SetUp() override { OverlayThemeCache::purge(); }
    void TearDown() override { OverlayThemeCache::purge(); }

    ScopedInstall<SystemAppearance> system_{std::make_shared<StandardSystemAppearance>()};
};

TEST_F(OverlayThemeCacheTest, KeysByThemeAndEnvironmentButNotMotion) {
    OverlayAppearanceEnvironment env = environment(false, false);
    EXPECT_EQ(OverlayThemeCache::tokens(OverlayTheme::mist, env), OverlayThemeTokens::mist(env));
    EXPECT_EQ(OverlayThemeCache::entryCount(), 1u);

    env.reduceMotion = true;
    OverlayThemeCache::tokens(OverlayTheme::mist, env);
    EXPECT_EQ(OverlayThemeCache::entryCount(), 1u);

    // The accent is part of the key even though mist ignores it.
    env.accentColor = Color::rgb8(255, 0, 0);
    OverlayThemeCache::tokens(OverlayTheme::mist, env);
    EXPECT_EQ(OverlayThemeCache::entryCount(), 2u);

    EXPECT_EQ(OverlayThemeCache::tokens(OverlayTheme::native, env),
              OverlayThemeTokens::native(env, StandardSystemAppearance()));
    EXPECT_EQ(OverlayThemeCache::entryCount(), 3u);

    OverlayThemeCache::purge();
    EXPECT_EQ(OverlayThemeCache::entryCount(), 0u);
}

TEST_F(OverlayThemeCacheTest, AFullCacheStartsOver) {
    OverlayAppearanceEnvironment env = environment(true, false);
    for (int i = 0; i < 128; ++i) {
        env.accentColor = Color::rgb8(i, 0, 0);
        OverlayThemeCache::tokens(OverlayTheme::mist, env);
    }
    EXPECT_EQ(OverlayThemeCache::entryCount(), 128u);
    // A known key is still served without emptying.
    env.accentColor = Color::rgb8(5, 0, 0);
    OverlayThemeCache::tokens(OverlayTheme::mist, env);
    EXPECT_EQ(OverlayThemeCache::entryCount(), 128u);

    env.accentColor = Color::rgb8(200, 0, 0);
    OverlayThemeCache::tokens(OverlayTheme::mist, env);
    EXPECT_EQ(OverlayThemeCache::entryCount(), 1u);
}

}  // namespace
}  // namespace vorsett
