#include "overlay/theme/ColorArithmetic.h"

#include <cassert>

#include <algorithm>
#include <cmath>

namespace vorsett {

namespace {

constexpr int correctionSteps = 24;
constexpr int selectionSteps = 32;

double linearised(double x) {
    return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
}

double quantizedComponent(double x) {
    return std::round(x * 255) / 255;
}

// The composite of two colours as an 8-bit display produces it.
Color eightBitComposite(const Color& top, const Color& bottom) {
    return quantizedToEightBitSRGB(
        compositedColor(quantizedToEightBitSRGB(top), quantizedToEightBitSRGB(bottom)));
}

Color targetColor(MixDirection direction) {
    return direction == MixDirection::towardWhite ? Color::white() : Color::black();
}

// Bisects for the smallest t in [0, 1] at which `passes(t)` holds, assuming it
// holds from some point on; answers the upper end of the final interval.
template <typename Test>
double bisect(int steps, Test passes) {
    double lo = 0;
    double hi = 1;
    for (int step = 0; step < steps; ++step) {
        double mid = (lo + hi) / 2;
        if (passes(mid)) {
            hi = mid;
        } else {
            lo = mid;
        }
    }
    return hi;
}

bool textPassesOnFill(const Color& text, const Color& fill, double ratio) {
    return reachesRatio(contrastRatio(compositedColor(text, fill), fill), ratio) &&
           reachesRatio(eightBitContrast(text, fill), ratio);
}

double hueComponent(double p, double q, double t) {
    if (t < 0) {
        t += 1;
    }
    if (t > 1) {
        t -= 1;
    }
    if (t < 1.0 / 6) {
        return p + (q - p) * 6 * t;
    }
    if (t < 1.0 / 2) {
        return q;
    }
    if (t < 2.0 / 3) {
        return p + (q - p) * (2.0 / 3 - t) * 6;
    }
    return p;
}

}  // namespace

Color compositedColor(const Color& top, const Color& bottom) {
    double alpha = top.alpha + bottom.alpha * (1 - top.alpha);
    if (!(alpha > 0)) {
        return Color::clear();
    }
    auto channel = [&](double t, double b) {
        return (t * top.alpha + b * bottom.alpha * (1 - top.alpha)) / alpha;
    };
    return Color{channel(top.red, bottom.red), channel(top.green, bottom.green),
                 channel(top.blue, bottom.blue), alpha};
}

Color quantizedToEightBitSRGB(const Color& color) {
    return Color{quantizedComponent(color.red), quantizedComponent(color.green),
                 quantizedComponent(color.blue), quantizedComponent(color.alpha)};
}

double relativeLuminance(const Color& color) {
    return 0.2126 * linearised(color.red) + 0.7152 * linearised(color.green) +
           0.0722 * linearised(color.blue);
}

double contrastRatio(const Color& a, const Color& b) {
    double la = relativeLuminance(a);
    double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool reachesRatio(double ratio, double required) {
    return ratio >= required;
}

double eightBitContrast(const Color& color, const Color& backdrop) {
    Color backdrop8 = quantizedToEightBitSRGB(backdrop);
    Color color8 = eightBitComposite(color, backdrop8);
    return contrastRatio(compositedColor(color8, backdrop8), backdrop8);
}

bool isReadable(const Color& text, const Color& fill, const Color& backdrop, double ratio) {
    Color surface = compositedColor(fill, backdrop);
    if (!reachesRatio(contrastRatio(compositedColor(text, surface), surface), ratio)) {
        return false;
    }
    return reachesRatio(eightBitContrast(text, eightBitComposite(fill, backdrop)), ratio);
}

Color pickReadableColor(const std::vector<Color>& candidates, const Color& fill,
                        const std::vector<Color>& backdrops, double ratio) {
    for (const Color& candidate : candidates) {
        bool passes = std::all_of(backdrops.begin(), backdrops.end(), [&](const Color& backdrop) {
            return isReadable(candidate, fill, backdrop, ratio);
        });
        if (passes) {
            return candidate;
        }
    }
    return candidates.empty() ? Color::clear() : candidates.back();
}

Color mixed(const Color& color, const Color& target, double t) {
    return Color{color.red + t * (target.red - color.red),
                 color.green + t * (target.green - color.green),
                 color.blue + t * (target.blue - color.blue), color.alpha + t * (1 - color.alpha)};
}

Color correctedFill(const Color& fill, const std::vector<Color>& backdrops, const Color& text,
                    MixDirection direction, double ratio) {
    auto passes = [&](const Color& candidate) {
        return std::all_of(backdrops.begin(), backdrops.end(), [&](const Color& backdrop) {
            return isReadable(text, candidate, backdrop, ratio);
        });
    };
    if (passes(fill)) {
        return fill;
    }
    Color target = targetColor(direction);
    double t =
        bisect(correctionSteps, [&](double mid) { return passes(mixed(fill, target, mid)); });
    return mixed(fill, target, t);
}

bool standsOut(const Color& color, const Color& backdrop, double ratio) {
    return reachesRatio(contrastRatio(compositedColor(color, backdrop), backdrop), ratio) &&
           reachesRatio(eightBitContrast(color, backdrop), ratio);
}

Color correctedForeground(const Color& color, const std::vector<Color>& backdrops,
                          MixDirection direction, double ratio) {
    auto passes = [&](const Color& candidate) {
        return std::all_of(backdrops.begin(), backdrops.end(), [&](const Color& backdrop) {
            return standsOut(candidate, backdrop, ratio);
        });
    };
    if (passes(color)) {
        return color;
    }
    Color target = targetColor(direction);
    double t =
        bisect(correctionSteps, [&](double mid) { return passes(mixed(color, target, mid)); });
    return mixed(color, target, t);
}

MixDirection directionAwayFrom(const Color& background) {
    return contrastRatio(Color::black(), background) >= contrastRatio(Color::white(), background)
               ? MixDirection::towardBlack
               : MixDirection::towardWhite;
}

Color readableAgainst(const Color& color, const std::vector<Color>& backgrounds, double ratio) {
    assert(!backgrounds.empty() && "a colour is readable against something");
    return correctedForeground(color, backgrounds, directionAwayFrom(backgrounds.front()), ratio);
}

Color selectionFillOverWash(const Color& selection, const Color& wash, bool isDark) {
    constexpr double requiredRatio = 1.25;
    Color opaqueWash = wash.withAlpha(1);
    // Alphas in whole percent, counted as integers so that no step drifts.
    for (int percent = isDark ? 35 : 20; percent <= 50; percent += 5) {
        Color candidate = compositedColor(selection.withAlpha(percent / 100.0), opaqueWash);
        if (standsOut(candidate, wash, requiredRatio)) {
            return candidate;
        }
    }
    return compositedColor(selection.withAlpha(0.5), opaqueWash);
}

HSL hslFromColor(const Color& color) {
    double maximum = std::max({color.red, color.green, color.blue});
    double minimum = std::min({color.red, color.green, color.blue});
    HSL hsl;
    hsl.lightness = (maximum + minimum) / 2;
    if (maximum == minimum) {
        return hsl;
    }
    double delta = maximum - minimum;
    hsl.saturation =
        hsl.lightness > 0.5 ? delta / (2 - maximum - minimum) : delta / (maximum + minimum);
    double hue;
    if (maximum == color.red) {
        hue = (color.green - color.blue) / delta + (color.green < color.blue ? 6 : 0);
    } else if (maximum == color.green) {
        hue = (color.blue - color.red) / delta + 2;
    } else {
        hue = (color.red - color.green) / delta + 4;
    }
    hsl.hue = hue / 6;
    if (hsl.hue >= 1) {
        hsl.hue -= 1;
    }
    return hsl;
}

Color colorFromHSL(const HSL& hsl) {
    if (hsl.saturation == 0) {
        return Color{hsl.lightness, hsl.lightness, hsl.lightness, 1};
    }
    double q = hsl.lightness < 0.5
                   ? hsl.lightness * (1 + hsl.saturation)
                   : hsl.lightness + hsl.saturation - hsl.lightness * hsl.saturation;
    double p = 2 * hsl.lightness - q;
    return Color{hueComponent(p, q, hsl.hue + 1.0 / 3), hueComponent(p, q, hsl.hue),
                 hueComponent(p, q, hsl.hue - 1.0 / 3), 1};
}

bool hasLightHue(const Color& color) {
    Color color8 = quantizedToEightBitSRGB(color);
    if (color8.red == color8.green && color8.green == color8.blue) {
        return false;
    }
    Color saturated = colorFromHSL(HSL{hslFromColor(color).hue, 1, 0.5});
    return reachesRatio(contrastRatio(saturated, Color::black()), 7);
}

ReadableFillAndText readableFillAndText(const Color& color, double ratio, double textAlpha) {
    double alpha = ratio > 4.5 ? 1 : textAlpha;
    Color fill = color.withAlpha(1);
    Color white = Color::white(alpha);
    Color black = Color::black(alpha);
    if (textPassesOnFill(white, fill, ratio)) {
        return {fill, white};
    }
    if (textPassesOnFill(black, fill, ratio)) {
        return {fill, black};
    }

    HSL hsl = hslFromColor(fill);
    auto withLightness = [&](double lightness) {
        return colorFromHSL(HSL{hsl.hue, hsl.saturation, lightness});
    };
    auto lighterLightness = [&](double t) { return hsl.lightness + (1 - hsl.lightness) * t; };
    double lighterT = bisect(selectionSteps, [&](double t) {
        return textPassesOnFill(black, withLightness(lighterLightness(t)), ratio);
    });
    double lighter = lighterLightness(lighterT);
    if (hasLightHue(fill)) {
        return {withLightness(lighter), black};
    }

    auto darkerLightness = [&](double t) { return hsl.lightness - hsl.lightness * t; };
    double darkerT = bisect(selectionSteps, [&](double t) {
        return textPassesOnFill(white, withLightness(darkerLightness(t)), ratio);
    });
    double darker = darkerLightness(darkerT);
    // Prefer whichever fill stays closer to the original lightness.
    if (hsl.lightness - darker <= lighter - hsl.lightness) {
        return {withLightness(darker), white};
    }
    return {withLightness(lighter), black};
}

std::vector<Color> overlayTintedColors(const std::vector<Color>& colors, const Color& tint,
                                       double alpha) {
    std::vector<Color> result;
    result.reserve(colors.size() * 2);
    Color top = tint.withAlpha(alpha);
    for (const Color& color : colors) {
        result.push_back(compositedColor(top, color));
        result.push_back(eightBitComposite(top, color));
    }
    return result;
}

std::vector<Color> overlayCompositedBackdrops(const std::vector<Color>& backdrops,
                                              const std::vector<Color>& fills) {
    std::vector<Color> result;
    result.reserve(backdrops.size() * fills.size() * 2);
    for (const Color& backdrop : backdrops) {
        for (const Color& fill : fills) {
            result.push_back(compositedColor(fill, backdrop));
            result.push_back(eightBitComposite(fill, backdrop));
        }
    }
    return result;
}

}  // namespace vorsett
