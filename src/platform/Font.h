#pragma once

namespace vorsett {

// Font weights on the system's scale, where regular is 0 and heavier weights
// are positive. Symbol images take the same values.
struct FontWeight {
    static constexpr double ultraLight = -0.8;
    static constexpr double thin = -0.6;
    static constexpr double light = -0.4;
    static constexpr double regular = 0;
    static constexpr double medium = 0.23;
    static constexpr double semibold = 0.3;
    static constexpr double bold = 0.4;
    static constexpr double heavy = 0.56;
    static constexpr double black = 0.62;
};

// A description of a system font at a size and weight. Code that lays out
// text keeps these; turning one into a real font and measuring text with it
// is the drawing toolkit's job.
struct Font {
    double pointSize = 13;
    double weight = FontWeight::regular;

    static constexpr Font system(double pointSize, double weight = FontWeight::regular) {
        return Font{pointSize, weight};
    }

    friend bool operator==(const Font&, const Font&) = default;
};

}  // namespace vorsett
