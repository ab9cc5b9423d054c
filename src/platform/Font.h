#pragma once

namespace vorsett {

enum class FontWeight { regular, medium, semibold, bold };

// A description of a system font at a size and weight. Code that lays out
// text keeps these; turning one into a real font and measuring text with it
// is the drawing toolkit's job.
struct Font {
    double pointSize = 13;
    FontWeight weight = FontWeight::regular;

    static constexpr Font system(double pointSize, FontWeight weight = FontWeight::regular) {
        return Font{pointSize, weight};
    }

    friend bool operator==(const Font&, const Font&) = default;
};

}  // namespace vorsett
