#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/Color.h"
#include "platform/Font.h"
#include "platform/Image.h"

namespace vorsett {

// The process-wide cache of tinted symbol images, keyed by everything that
// changes their pixels: name, colour, point size, weight and rendering mode.
// Images come from the installed SymbolImageSource.
class OverlaySymbolImages {
  public:
    // The entry count at which the next new image empties the cache first.
    static constexpr std::size_t capacity = 128;

    // The symbol `name` tinted with `color`; at `pointSize` and `weight` when
    // a point size is given, else at the symbol's default size (the weight
    // still tells entries apart). Nothing when there is no such symbol;
    // failures are not remembered, so a later call looks again.
    static std::shared_ptr<const Image> image(const std::string& name, const Color& color,
                                              std::optional<double> pointSize = std::nullopt,
                                              double weight = FontWeight::regular);

    // Drops every cached image (the system colours or display options changed).
    static void purge();

    // How many images are held.
    static std::size_t entryCount();
};

}  // namespace vorsett
