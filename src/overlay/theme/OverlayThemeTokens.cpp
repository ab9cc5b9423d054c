#include "overlay/theme/OverlayThemeTokens.h"

#include <vector>

#include "overlay/theme/ColorArithmetic.h"
#include "platform/Installed.h"

namespace vorsett {

namespace {

// A fraction n/255 of full opacity, as the palette writes its alphas.
constexpr double of255(int n) {
    return n / 255.0;
}

double requiredRatio(const OverlayAppearanceEnvironment& environment) {
    return environment.increaseContrast ? 7 : 4.5;
}

struct MistPalette {
    Color wash;
    Color sheet;
    Color ink;
    Color secondary;
    Color tertiary;
    Color accent;
};

MistPalette mistPalette(bool dark, bool contrast) {
    if (dark) {
        return MistPalette{
            Color::rgb8(11, 22, 38),
            Color::rgb8(21, 38, 61),
            Color::rgb8(238, 245, 255),
            contrast ? Color::rgb8(208, 220, 236) : Color::rgb8(154, 176, 204),
            contrast ? Color::rgb8(180, 196, 218) : Color::rgb8(128, 152, 181),
            contrast ? Color::rgb8(140, 203, 255) : Color::rgb8(90, 180, 255),
        };
    }
    return MistPalette{
        Color::rgb8(230, 237, 246),
        Color::rgb8(248, 251, 255),
        Color::rgb8(11, 26, 46),
        contrast ? Color::rgb8(52, 68, 92) : Color::rgb8(72, 86, 108),
        contrast ? Color::rgb8(63, 79, 103) : Color::rgb8(79, 93, 114),
        contrast ? Color::rgb8(11, 73, 166) : Color::rgb8(21, 87, 188),
    };
}

}  // namespace

OverlayThemeTokens OverlayThemeTokens::mist(const OverlayAppearanceEnvironment& environment) {
    const bool dark = environment.isDark;
    const bool contrast = environment.increaseContrast;
    const MistPalette palette = mistPalette(dark, contrast);
    const Color base = dark ? Color::white() : palette.ink;
    const double ratio = requiredRatio(environment);

    OverlayThemeTokens tokens;
    tokens.washOpacity = (contrast || environment.reduceTransparency) ? 1.0 : 0.9;

    std::vector<Color> backdrops =
        overlayTintedColors({Color::black(), Color::white()}, palette.wash, tokens.washOpacity);
    backdrops.push_back(palette.sheet);

    tokens.wash = palette.wash;
    tokens.sheet = palette.sheet;
    tokens.primaryText = palette.ink;
    tokens.secondaryText = palette.secondary;
    tokens.tertiaryText = palette.tertiary;
    tokens.accentText = palette.accent;
    tokens.selectionFill = palette.sheet;
    tokens.selectionText = palette.ink;
    tokens.selectionSecondaryText = palette.secondary;
    tokens.selectionShortcutText = palette.accent;
    tokens.keyboardShortcutText = palette.accent;
    tokens.hairline = base.withAlpha(contrast ? of255(dark ? 140 : 89) : of255(20));
    tokens.outline = base.withAlpha(of255(140));
    tokens.controlFill = base.withAlpha(of255(dark ? 15 : 10));
    tokens.railSelectionFill = palette.accent.withAlpha(0.12);
    if (!contrast) {
        tokens.scopeListSurface = dark ? Color::rgb8(16, 30, 50) : Color::rgb8(239, 244, 250);
    }
    tokens.controlHoverFill = base.withAlpha(of255(dark ? 26 : 20));
    tokens.controlPressedFill = base.withAlpha(of255(dark ? 36 : 31));

    auto hintOn = [&](const Color& fill) {
        return pickReadableColor({palette.secondary, palette.ink}, fill, backdrops, ratio);
    };
    tokens.controlText = {palette.ink, hintOn(tokens.controlFill)};
    tokens.controlHoverText = {palette.ink, hintOn(tokens.controlHoverFill)};
    tokens.controlPressedText = {palette.ink, hintOn(tokens.controlPressedFill)};
    tokens.rowHoverFill = tokens.controlFill;
    tokens.rowHoverText = {palette.ink, hintOn(tokens.controlFill)};
    tokens.rowHoverTertiaryText = pickReadableColor(
        {palette.tertiary, palette.secondary, palette.ink}, tokens.controlFill, backdrops, ratio);

    tokens.controlBorderWidth = contrast ? 1 : 0;
    tokens.controlShadowOpacity = 0;
    tokens.fieldFocusRing = palette.accent.withAlpha(contrast ? 1.0 : 0.55);
    tokens.searchCaret = palette.accent;
    tokens.fieldHoverFill = base.withAlpha(of255(dark ? 20 : 15));
    tokens.fieldFocusedFill = dark ? base.withAlpha(of255(20)) : Color::white();
    tokens.chipFill = base.withAlpha(of255(dark ? 15 : 10));
    tokens.previewStackCard = dark ? Color::rgb8(34, 64, 106) : Color::rgb8(199, 218, 241);
    tokens.targetMark = TargetMark::tab;
    tokens.liftShadow = LiftShadow{
        dark ? Color::black(0.4) : Color::rgb8(27, 106, 216, 0.2),
        2,
        Size{0, 1},
    };
    tokens.buttonRadius = 7;
    return tokens;
}

OverlayThemeTokens OverlayThemeTokens::native(const OverlayAppearanceEnvironment& environment) {
    return native(environment, Installed<SystemAppearance>::get());
}

OverlayThemeTokens OverlayThemeTokens::native(const OverlayAppearanceEnvironment& environment,
                                              const SystemAppearance& system) {
    const bool dark = environment.isDark;
    const bool contrast = environment.increaseContrast;
    const SystemColors colors = environment.systemColors(system);
    // Text is corrected away from the wash: lighter on dark, darker on light.
    const MixDirection textDirection = dark ? MixDirection::towardWhite : MixDirection::towardBlack;
    // Fills are corrected away from the text they carry.
    const MixDirection fillDirection = dark ? MixDirection::towardBlack : MixDirection::towardWhite;

    OverlayThemeTokens tokens;
    const Color wash = dark ? colors.windowBackground : Color::rgb8(236, 236, 238);
    tokens.washOpacity = (contrast || environment.reduceTransparency) ? 1.0 : 0.95;
    const double ratio = requiredRatio(environment);
    const std::vector<Color> backdrops4 =
        overlayTintedColors({Color::black(), Color::white()}, wash, tokens.washOpacity);

    const Color base = dark ? Color::white() : Color::black();
    const Color plainText = base;
    const Color chipFill = base.withAlpha(of255(13));
    const Color fieldHoverFill = base.withAlpha(0.08);
    const Color fieldFocusedFill = colors.textBackground;

    const Color controlFill =
        correctedFill(colors.controlBackground, backdrops4, plainText, fillDirection, ratio);
    const Color hoverFill = correctedFill(colors.unemphasizedSelectedContentBackground, backdrops4,
                                          plainText, fillDirection, ratio);
    const Color pressedFill =
        correctedFill(colors.selectedControl, backdrops4, plainText, fillDirection, ratio);

    std::vector<Color> backdrops52 = backdrops4;
    std::vector<Color> surfaces = overlayCompositedBackdrops(
        backdrops4,
        {chipFill, controlFill, hoverFill, pressedFill, fieldHoverFill, fieldFocusedFill});
    backdrops52.insert(backdrops52.end(), surfaces.begin(), surfaces.end());

    Color primary;
    Color secondary;
    Color tertiary;
    if (dark) {
        primary = correctedForeground(colors.label, backdrops52, textDirection, ratio);
        secondary = correctedForeground(colors.secondaryLabel, backdrops52, textDirection, ratio);
        tertiary = correctedForeground(colors.tertiaryLabel, backdrops52, textDirection, ratio);
    } else {
        primary = correctedForeground(Color::rgb8(29, 29, 31), backdrops52, textDirection, ratio);
        secondary = correctedForeground(Color::rgb8(91, 91, 94), backdrops52, textDirection, ratio);
        tertiary = correctedForeground(secondary, backdrops52, textDirection, ratio);
    }

    Color selectionFill;
    Color selectionText;
    Color selectionSecondaryText;
    if (contrast) {
        ReadableFillAndText readable = readableFillAndText(environment.selectionColor, ratio, 1);
        selectionFill = readable.fill;
        selectionText = readable.text;
        selectionSecondaryText = selectionText;
    } else {
        Color overWash = selectionFillOverWash(environment.selectionColor, wash, dark);
        ReadableFillAndText readable = readableFillAndText(overWash, ratio, 1);
        selectionFill = readable.fill;
        selectionText = standsOut(primary, selectionFill, ratio) ? primary : readable.text;
        Color opaqueSecondary = secondary.withAlpha(1);
        selectionSecondaryText =
            standsOut(opaqueSecondary, selectionFill, ratio) ? opaqueSecondary : selectionText;
    }

    const Color accentText =
        correctedForeground(environment.selectionColor, backdrops4, textDirection, ratio);
    const Color selection8 = quantizedToEightBitSRGB(environment.selectionColor);
    const bool selectionIsGrey =
        selection8.red == selection8.green && selection8.green == selection8.blue;

    tokens.wash = wash;
    tokens.sheet = wash.withAlpha(0);
    tokens.primaryText = primary;
    tokens.secondaryText = secondary;
    tokens.tertiaryText = tertiary;
    tokens.accentText = accentText;
    tokens.selectionFill = selectionFill;
    tokens.selectionText = selectionText;
    tokens.selectionSecondaryText = selectionSecondaryText;
    tokens.keyboardShortcutText = selectionIsGrey ? primary : accentText;
    tokens.selectionShortcutText =
        (contrast || selectionIsGrey)
            ? selectionText
            : correctedForeground(accentText, {selectionFill}, textDirection, ratio);

    auto hintOn = [&](const Color& fill) {
        return pickReadableColor({secondary, primary}, fill, backdrops4, ratio);
    };
    tokens.controlFill = controlFill;
    tokens.railSelectionFill = controlFill;
    tokens.scopeListSurface = std::nullopt;
    tokens.controlHoverFill = hoverFill;
    tokens.controlPressedFill = pressedFill;
    tokens.controlText = {primary, hintOn(controlFill)};
    tokens.controlHoverText = {primary, hintOn(hoverFill)};
    tokens.controlPressedText = {primary, hintOn(pressedFill)};
    tokens.rowHoverFill = hoverFill;
    tokens.rowHoverText = {primary, hintOn(hoverFill)};
    tokens.rowHoverTertiaryText =
        pickReadableColor({tertiary, secondary, primary}, hoverFill, backdrops4, ratio);

    tokens.hairline = colors.separator;
    tokens.outline = contrast ? base.withAlpha(of255(140)) : colors.separator;
    tokens.controlBorderWidth = 1;
    tokens.controlShadowOpacity = 0.12f;
    tokens.fieldFocusRing = colors.keyboardFocusIndicator.withAlpha(contrast ? 1.0 : 0.55);
    tokens.searchCaret = environment.accentColor;
    tokens.fieldHoverFill = fieldHoverFill;
    tokens.fieldFocusedFill = fieldFocusedFill;
    tokens.chipFill = chipFill;
    tokens.previewStackCard = dark ? Color::rgb8(58, 58, 60) : Color::rgb8(217, 217, 222);
    tokens.targetMark = TargetMark::filledSelection;
    tokens.liftShadow = std::nullopt;
    tokens.buttonRadius = 6;
    return tokens;
}

}  // namespace vorsett
