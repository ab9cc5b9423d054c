#pragma once

#include <string>

#include "platform/Font.h"
#include "platform/Installed.h"

namespace vorsett {

// Port: how wide a run of text is when set in a font. Layout code asks this
// instead of a toolkit so it stays free of drawing code; the drawing host
// answers with real font metrics.
class TextMeasurer {
  public:
    virtual ~TextMeasurer() = default;

    // The advance width of `text` (UTF-8) on one line, in points; 0 for empty
    // text.
    virtual double measuredTextWidth(const std::string& text, const Font& font) const = 0;
};

// The installed text measurer.
inline const TextMeasurer& textMeasurer() {
    return Installed<TextMeasurer>::get();
}

}  // namespace vorsett
