#pragma once

#include <vector>

#include "platform/Color.h"

namespace vorsett {

// Colour arithmetic of the overlay's themes, all in sRGB. Contrast follows the
// relative luminance and contrast ratio of WCAG 2.x; every readability test is
// made on exact colours and again on colours reduced to 8 bits per channel, so
// that it holds for the pixels that are actually drawn.

// Porter-Duff source-over; the clear colour when both are fully clear.
Color compositedColor(const Color& top, const Color& bottom);

// Each component x replaced by round(x * 255) / 255, halves away from zero.
Color quantizedToEightBitSRGB(const Color& color);

// Relative luminance of the colour's channels; alpha is ignored.
double relativeLuminance(const Color& color);

// (L_max + 0.05) / (L_min + 0.05) of the two colours.
double contrastRatio(const Color& a, const Color& b);

// Whether a contrast ratio reaches `required`; a ratio that is not a number
// never does.
bool reachesRatio(double ratio, double required);

// The contrast of `color` composited over `backdrop` against that backdrop,
// computed on 8-bit colours as a display would draw them.
double eightBitContrast(const Color& color, const Color& backdrop);

// Whether `text` on `fill` laid over `backdrop` reaches `ratio`, exactly and
// in 8-bit form.
bool isReadable(const Color& text, const Color& fill, const Color& backdrop, double ratio);

// The first candidate readable on `fill` over every backdrop; the first
// candidate when there are no backdrops; the last one when none passes.
// Callers pass at least one candidate.
Color pickReadableColor(const std::vector<Color>& candidates, const Color& fill,
                        const std::vector<Color>& backdrops, double ratio);

// Which end of the lightness scale a correction moves a colour toward.
enum class MixDirection { towardWhite, towardBlack };

// Each channel moved a fraction t of the way to `target`, alpha toward 1.
Color mixed(const Color& color, const Color& target, double t);

// `fill` moved just far enough toward white or black that `text` is readable
// on it over every backdrop; unchanged when it already is.
Color correctedFill(const Color& fill, const std::vector<Color>& backdrops, const Color& text,
                    MixDirection direction, double ratio);

// `color` moved just far enough toward white or black that it stands out from
// every backdrop at `ratio`; unchanged when it already does.
Color correctedForeground(const Color& color, const std::vector<Color>& backdrops,
                          MixDirection direction, double ratio);

// The end of the lightness scale that moves a colour away from `background`
// fastest: black on a light background, white on a dark one.
MixDirection directionAwayFrom(const Color& background);

// What a text of the program's windows reaches against what it is drawn on.
inline constexpr double readableTextContrast = 4.5;
// What their colours are made to reach: a little more, for the unit or two
// by which a blended fill, as the toolkit paints it, differs from the exact
// colour it was computed as.
inline constexpr double readableTextAim = 4.6;

// `color` deepened on a light background, or lightened on a dark one, just
// far enough to stand out from each of `backgrounds` at `ratio`; unchanged
// when it already does. The first background says which way. The program's
// windows pass through this every colour of a text or focus ring that is
// not one of their theme's text colours: the desktop's own (its highlight),
// and their own where the desktop has none (statuses, warnings, badges).
// Callers pass at least one background.
Color readableAgainst(const Color& color, const std::vector<Color>& backgrounds, double ratio);

// Whether `color` composited over `backdrop` reaches `ratio` against it,
// exactly and in 8-bit form.
bool standsOut(const Color& color, const Color& backdrop, double ratio);

// The selection colour laid over the wash at the lowest alpha that still
// tells a selected row from the wash.
Color selectionFillOverWash(const Color& selection, const Color& wash, bool isDark);

struct HSL {
    double hue = 0;  // [0, 1)
    double saturation = 0;
    double lightness = 0;
};

HSL hslFromColor(const Color& color);
// An opaque colour from hue, saturation and lightness.
Color colorFromHSL(const HSL& hsl);

// Whether the colour's hue is a light one: a saturated colour of that hue at
// half lightness reaches 7:1 against black. Greys have no light hue.
bool hasLightHue(const Color& color);

struct ReadableFillAndText {
    Color fill;
    Color text;
};

// An opaque fill near `color` with white or black text readable on it at
// `ratio`. `textAlpha` is used only for ratios up to 4.5.
ReadableFillAndText readableFillAndText(const Color& color, double ratio, double textAlpha);

// For each colour, the tint at `alpha` composited over it, then the 8-bit form
// of that composite.
std::vector<Color> overlayTintedColors(const std::vector<Color>& colors, const Color& tint,
                                       double alpha);

// For each backdrop and each fill, the fill composited over the backdrop and
// the 8-bit form of that composite.
std::vector<Color> overlayCompositedBackdrops(const std::vector<Color>& backdrops,
                                              const std::vector<Color>& fills);

}  // namespace vorsett
