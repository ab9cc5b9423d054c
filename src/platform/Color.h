#pragma once

namespace vorsett {

// A colour in the sRGB colour space with double-precision components in
// [0, 1], not premultiplied.
struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 0;

    // A colour from 8-bit sRGB components, each divided by 255.
    static constexpr Color rgb8(int red, int green, int blue, double alpha = 1) {
        return Color{red / 255.0, green / 255.0, blue / 255.0, alpha};
    }
    static constexpr Color white(double alpha = 1) { return Color{1, 1, 1, alpha}; }
    static constexpr Color black(double alpha = 1) { return Color{0, 0, 0, alpha}; }
    static constexpr Color clear() { return Color{0, 0, 0, 0}; }

    // The same colour with its alpha replaced.
    constexpr Color withAlpha(double newAlpha) const { return Color{red, green, blue, newAlpha}; }

    friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace vorsett
