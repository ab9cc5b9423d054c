#pragma once

#include <QPalette>
#include <optional>

#include "platform/SystemAppearance.h"

namespace vorsett {

// The system appearance as the Qt application's palette describes it. The
// palette gives one appearance, light or dark by its window colour; the
// other plain appearance comes from the standard palette, and there are no
// high-contrast appearances. Qt reports no accessibility display options, so
// they are given at construction.
class QtSystemAppearance : public SystemAppearance {
  public:
    explicit QtSystemAppearance(AccessibilityDisplayOptions options = {}) : options_(options) {}

    // The dynamic colours a palette stands for.
    static SystemColors colorsOfPalette(const QPalette& palette);
    // Whether a palette is a dark one: its window colour is darker than mid-grey.
    static bool paletteIsDark(const QPalette& palette);
    // The appearance a view with this palette is drawn in.
    static AppearanceName appearanceOfPalette(const QPalette& palette) {
        return paletteIsDark(palette) ? AppearanceName::darkAqua : AppearanceName::aqua;
    }

    std::optional<SystemColors> colors(AppearanceName name) const override;
    SystemColors currentColors() const override;
    AppearanceName currentAppearance() const override;
    AccessibilityDisplayOptions displayOptions() const override { return options_; }

  private:
    AccessibilityDisplayOptions options_;
};

}  // namespace vorsett
