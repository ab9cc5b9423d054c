#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/SymbolImageSource.h"

namespace vorsett {

// Symbol images drawn from the program's own SVG drawings, one file per
// symbol name ("<name>.svg") in a directory. Only the coverage of a drawing
// counts: it is drawn as a mask and filled with the requested colour, so the
// colour's alpha carries over exactly. Heavier weights thicken the strokes.
class SvgSymbolImageSource : public SymbolImageSource {
  public:
    // The size a symbol is drawn at when the caller gives none.
    static constexpr double defaultPointSize = 13;

    // `scale` is the backing scale: pixels per point.
    explicit SvgSymbolImageSource(std::string directory = defaultDirectory(), double scale = 2);

    static std::string defaultDirectory();

    std::shared_ptr<const Image> symbolImage(const std::string& name, const Color& color,
                                             std::optional<double> pointSize,
                                             double weight) override;

    // Whether `name` can name a symbol: lower-case letters, digits and single
    // inner dots only, so that it can never leave the directory.
    static bool isValidSymbolName(const std::string& name);

  private:
    std::string directory_;
    double scale_;
};

}  // namespace vorsett
