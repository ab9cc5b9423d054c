#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/Color.h"
#include "platform/Image.h"

namespace vorsett {

// Port: the system's symbol images (small monochrome glyphs named like
// "checkmark.circle").
class SymbolImageSource {
  public:
    virtual ~SymbolImageSource() = default;

    // The symbol `name` drawn in `color`. With a point size the symbol is
    // drawn at that size and `weight` (a FontWeight value); without one at its
    // default size, and the weight is not applied. Nothing when the system has
    // no symbol of that name or cannot draw it so.
    virtual std::shared_ptr<const Image> symbolImage(const std::string& name, const Color& color,
                                                     std::optional<double> pointSize,
                                                     double weight) = 0;
};

}  // namespace vorsett
