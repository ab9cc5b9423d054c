#pragma once

#include <optional>

#include "platform/SystemAppearance.h"

namespace vorsett {

// A fixed light and dark palette of system colours, for desktops that have no
// dynamic colours of their own (the simulated desktop, a bare session). It
// offers the plain light and dark appearances only, so the high-contrast
// names fall back to them; the current appearance is the light one unless
// constructed dark.
class StandardSystemAppearance : public SystemAppearance {
  public:
    explicit StandardSystemAppearance(bool currentIsDark = false,
                                      AccessibilityDisplayOptions options = {})
        : currentIsDark_(currentIsDark), options_(options) {}

    static SystemColors lightColors();
    static SystemColors darkColors();

    std::optional<SystemColors> colors(AppearanceName name) const override;
    SystemColors currentColors() const override;
    AppearanceName currentAppearance() const override;
    AccessibilityDisplayOptions displayOptions() const override { return options_; }

  private:
    bool currentIsDark_;
    AccessibilityDisplayOptions options_;
};

}  // namespace vorsett
